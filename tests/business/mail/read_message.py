"""Reads a message the way a mail program does (Python's email package) and
prints what the mail tests compare, one "key=value" line each, in UTF-8:
the headers decoded, the body text, each attachment's name and bytes (hex),
the header names in order and the parser's defects."""
import email
import email.policy
import sys


def main(path):
    with open(path, "rb") as f:
        raw = f.read()
    m = email.message_from_bytes(raw, policy=email.policy.default)
    out = []
    out.append("headers=" + ",".join(m.keys()))
    for h in ("From", "To", "Subject", "Message-ID", "MIME-Version", "X-Priority"):
        out.append(f"{h}={m.get(h, '')}")
    out.append("date_parses=" + str(m["Date"] is not None and m["Date"].datetime is not None))
    out.append("multipart=" + str(m.is_multipart()))
    for part in m.walk():
        if part.is_multipart():
            continue
        if part.get_content_disposition() == "attachment":
            out.append("attachment=" + part.get_filename() + "|" + part.get_payload(decode=True).hex())
        else:
            out.append("charset=" + str(part.get_content_charset()))
            out.append("body=" + part.get_content().replace("\r\n", "\\n").replace("\n", "\\n"))
    out.append("crlf_only=" + str(b"\n" not in raw.replace(b"\r\n", b"")))
    out.append("defects=" + str(len(m.defects)))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1])
