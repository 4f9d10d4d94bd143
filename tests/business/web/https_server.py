"""An HTTPS server on loopback for the web-service client tests, or the
certificates it uses.

  https_server.py certs DIR
      makes ca1.pem, ca2.pem (two unrelated CAs) and server1.pem/key
      (127.0.0.1 and localhost, signed by ca1), server2.pem/key (signed by ca2)
  https_server.py serve PORTFILE OUTDIR CERT KEY [options]
      listens on 127.0.0.1 at a free port written to PORTFILE; request N
      (1-based) is kept byte for byte, request line, headers and body, as
      OUTDIR/N.req; the answers are given in the order of the --answer
      options, the last one again for every later request
      --answer STATUS FILE   an answer: the status and the body (FILE's bytes)
      --type TEXT            the answers' Content-Type (default
                             "text/xml; charset=utf-8")
      --delay SECONDS        wait this long before each answer
      --lifetime SECONDS     end after this long (default 120)
The server ends on SIGTERM or when its lifetime is over.  A request with a
body is read by its Content-Length or its chunks.
"""
import os
import signal
import socket
import ssl
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mail"))
from smtp_server import certs  # noqa: E402  the same two local CAs as the mail tests

REASONS = {200: "OK", 400: "Bad Request", 404: "Not Found", 500: "Internal Server Error",
           503: "Service Unavailable"}


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return data
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    headers = {}
    for line in head.split(b"\r\n")[1:]:
        k, _, v = line.partition(b":")
        headers[k.strip().lower()] = v.strip()
    if b"content-length" in headers:
        need = int(headers[b"content-length"])
        while len(rest) < need:
            chunk = conn.recv(65536)
            if not chunk:
                break
            rest += chunk
    elif headers.get(b"transfer-encoding", b"").lower() == b"chunked":
        while not rest.endswith(b"0\r\n\r\n"):
            chunk = conn.recv(65536)
            if not chunk:
                break
            rest += chunk
    return head + b"\r\n\r\n" + rest


def serve(portfile, outdir, cert, key, opts):
    answers = []
    ctype = "text/xml; charset=utf-8"
    delay = 0.0
    life = 120
    i = 0
    while i < len(opts):
        o = opts[i]
        if o == "--answer":
            with open(opts[i + 2], "rb") as f:
                answers.append((int(opts[i + 1]), f.read()))
            i += 3
            continue
        if o == "--type":
            ctype = opts[i + 1]
        elif o == "--delay":
            delay = float(opts[i + 1])
        elif o == "--lifetime":
            life = int(opts[i + 1])
        i += 2
    if not answers:
        answers.append((200, b""))
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(cert, key)
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    s.settimeout(1)
    with open(portfile + ".tmp", "w") as f:
        f.write(str(s.getsockname()[1]))
    os.rename(portfile + ".tmp", portfile)
    count = [0]
    lock = threading.Lock()

    def handle(raw):
        try:
            raw.settimeout(30)
            conn = ctx.wrap_socket(raw, server_side=True)
        except (ssl.SSLError, OSError):
            raw.close()
            return
        try:
            req = read_request(conn)
            if not req:
                return
            with lock:
                count[0] += 1
                n = count[0]
            with open(os.path.join(outdir, f"{n}.req.tmp"), "wb") as f:
                f.write(req)
            os.rename(os.path.join(outdir, f"{n}.req.tmp"), os.path.join(outdir, f"{n}.req"))
            if delay:
                time.sleep(delay)
            status, body = answers[min(n, len(answers)) - 1]
            head = (f"HTTP/1.1 {status} {REASONS.get(status, 'Status')}\r\nContent-Type: {ctype}\r\n"
                    f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n")
            conn.sendall(head.encode() + body)
        except (ssl.SSLError, OSError):
            pass
        finally:
            try:
                conn.close()
            except OSError:
                pass

    end = time.time() + life
    while time.time() < end:
        try:
            c, _ = s.accept()
        except socket.timeout:
            continue
        threading.Thread(target=handle, args=(c,), daemon=True).start()


def main():
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    if sys.argv[1] == "certs":
        certs(sys.argv[2])
    elif sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:])


if __name__ == "__main__":
    main()
