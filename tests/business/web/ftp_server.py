"""An FTP server on loopback for the FTP client tests (pyftpdlib).

  ftp_server.py PORTFILE ROOT USER PASSWORD [--tls CERT KEY] [--require-tls] [--log FILE]

Serves ROOT to USER/PASSWORD on 127.0.0.1 at a free port written to
PORTFILE.  With --tls it offers AUTH TLS (explicit FTPS) with the given
certificate (the control channel only: PROT P is refused, see ftp_PROT);
with --require-tls a client that does not switch to TLS is refused.  With --log every command received is appended to FILE (the
password of PASS as the client sent it), so a test can tell what went over
the wire.  Ends on SIGTERM or after 120 seconds.
"""
import os
import signal
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer


def main(argv):
    portfile, root, user, password = argv[:4]
    opts = argv[4:]
    tls = None
    require = False
    log = None
    i = 0
    while i < len(opts):
        if opts[i] == "--tls":
            tls = (opts[i + 1], opts[i + 2])
            i += 3
            continue
        if opts[i] == "--require-tls":
            require = True
        elif opts[i] == "--log":
            log = opts[i + 1]
            i += 1
        i += 1
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elr")
    base = TLS_FTPHandler if tls else FTPHandler

    class Handler(base):
        def on_connect(self):
            pass

        def ftp_PROT(self, line):
            # pyftpdlib's data channel drops a TLS handshake that starts
            # before the transfer's command, as libcurl starts it: the data
            # channel stays clear and TLS protects the control channel (the
            # login and the commands).
            if tls:
                self.respond("536 PROT P not supported by this server.")
                return
            return super().ftp_PROT(line)

        def pre_process_command(self, line, cmd, arg):
            if log:
                with open(log, "a") as f:
                    f.write(line + ("  [TLS]" if getattr(self, "_ssl_established", False) else "") + "\n")
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = auth
    Handler.passive_ports = None
    Handler.masquerade_address = None
    if tls:
        Handler.certfile = tls[0]
        Handler.keyfile = tls[1]
        Handler.tls_control_required = require
    server = FTPServer(("127.0.0.1", 0), Handler)
    port = server.socket.getsockname()[1]
    with open(portfile + ".tmp", "w") as f:
        f.write(str(port))
    os.rename(portfile + ".tmp", portfile)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))  # serve_forever closes all on the way out
    life = threading.Timer(120, lambda: os.kill(os.getpid(), signal.SIGTERM))
    life.daemon = True
    life.start()
    server.serve_forever(timeout=0.5, blocking=True, handle_exit=True)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.CRITICAL)
    main(sys.argv[1:])
