"""A mail server on loopback for the mail tests (aiosmtpd, Debian's
python3-aiosmtpd), or the certificates it uses.

  smtp_server.py certs DIR
      makes ca1.pem, ca2.pem (two unrelated CAs) and server1.pem/key
      (127.0.0.1 and localhost, signed by ca1), server2.pem/key (signed by ca2)
  smtp_server.py serve PORTFILE OUTDIR [options]
      listens on 127.0.0.1 at a free port written to PORTFILE; each message
      is saved as OUTDIR/N.eml with OUTDIR/N.env (MAIL FROM, then each RCPT)
      and every login tried is appended to OUTDIR/auth (mechanism, user,
      password as UTF-8 hex)
      --tls CERT KEY       offer STARTTLS with this certificate
      --smtps CERT KEY     TLS from the first byte
      --auth MECH          offer only LOGIN or PLAIN (default both)
      --require-auth       refuse mail before a login
      --deny-login         answer every login 535
      --reject-rcpt        answer 550 to recipients containing "reject"
      --silent             accept connections and never answer
      --lifetime SECONDS   end after this long (default 120)
The server ends on SIGTERM or when its lifetime is over.
"""
import asyncio
import os
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time


def certs(folder):
    def run(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=folder)

    ext = os.path.join(folder, "san.ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
    for n in ("1", "2"):
        run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", f"/CN=Test CA {n}",
            "-keyout", f"ca{n}.key", "-out", f"ca{n}.pem")
        run("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", f"server{n}.key",
            "-out", f"server{n}.csr")
        run("x509", "-req", "-in", f"server{n}.csr", "-CA", f"ca{n}.pem", "-CAkey", f"ca{n}.key",
            "-CAcreateserial", "-days", "2", "-extfile", ext, "-out", f"server{n}.pem")


def lifetime(opts):
    return int(opts[opts.index("--lifetime") + 1]) if "--lifetime" in opts else 120


def silent(portfile):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(4)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(s.getsockname()[1]))
    os.rename(portfile + ".tmp", portfile)
    held = []
    end = time.time() + 120
    s.settimeout(1)
    while time.time() < end:
        try:
            c, _ = s.accept()
            held.append(c)
        except socket.timeout:
            pass


def serve(portfile, outdir, opts):
    from aiosmtpd.smtp import SMTP, AuthResult

    count = [0]

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if "--reject-rcpt" in opts and "reject" in address:
                return "550 No such user here"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            count[0] += 1
            base = os.path.join(outdir, str(count[0]))
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".env", "w") as f:
                f.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, data):
        user = data.login.decode("utf-8", "replace")
        with open(os.path.join(outdir, "auth"), "a") as f:
            f.write(f"{mechanism} {user} {data.password.hex()}\n")
        return AuthResult(success="--deny-login" not in opts, handled=False)

    def context(cert, key):
        c = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        c.load_cert_chain(cert, key)
        return c

    tls = smtps = None
    if "--tls" in opts:
        i = opts.index("--tls")
        tls = context(opts[i + 1], opts[i + 2])
    if "--smtps" in opts:
        i = opts.index("--smtps")
        smtps = context(opts[i + 1], opts[i + 2])
    exclude = []
    if "--auth" in opts:
        keep = opts[opts.index("--auth") + 1]
        exclude = [m for m in ("LOGIN", "PLAIN") if m != keep]

    def factory():
        return SMTP(Handler(), tls_context=tls, require_starttls=False, authenticator=authenticator,
                    auth_required="--require-auth" in opts, auth_require_tls=False,
                    auth_exclude_mechanism=exclude, hostname="localhost")

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=0, ssl=smtps))
    port = server.sockets[0].getsockname()[1]
    with open(portfile + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(portfile + ".tmp", portfile)
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    loop.call_later(lifetime(opts), loop.stop)
    loop.run_forever()


def main(argv):
    if argv[1] == "certs":
        certs(argv[2])
    elif "--silent" in argv:
        silent(argv[2])
    else:
        serve(argv[2], argv[3], argv[4:])


if __name__ == "__main__":
    main(sys.argv)
