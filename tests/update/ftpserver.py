#!/usr/bin/python3
"""An FTP server on 127.0.0.1 for the update tests.

Serves --root to one user, with TLS offered when --cert and --key are given.
Prints its port on the first line of standard output, then serves until it
is ended. Every command it receives goes to --journal as one line: the peer
address, the command and its argument (never the password); a transfer the
client broke off adds "INCOMPLETE <file>".

Faults of slow or secretive servers, for the tests of the check's limits:
--trickle sends the data of every transfer at about that many bytes a second
(plain FTP only); --hide-size refuses SIZE, so that the client learns a
file's size only by receiving it."""

import argparse
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import (FTPHandler, ThrottledDTPHandler,
                                TLS_DTPHandler, TLS_FTPHandler)
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--journal", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--trickle", type=int, default=0)
    parser.add_argument("--hide-size", action="store_true")
    args = parser.parse_args()
    if args.trickle and args.cert:
        parser.error("--trickle is for plain FTP")

    logging.getLogger("pyftpdlib").addHandler(logging.NullHandler())
    logging.getLogger("pyftpdlib").propagate = False

    journal = open(args.journal, "a", buffering=1)
    base = TLS_FTPHandler if args.cert else FTPHandler

    class Handler(base):
        def on_connect(self):
            journal.write("%s CONNECT\n" % self.remote_ip)

        def pre_process_command(self, line, cmd, arg):
            shown = "***" if cmd == "PASS" else (arg or "")
            journal.write(("%s %s %s" % (self.remote_ip, cmd, shown)).rstrip() + "\n")
            super().pre_process_command(line, cmd, arg)

        def on_incomplete_file_sent(self, file):
            journal.write("%s INCOMPLETE %s\n" % (self.remote_ip, file))

        def ftp_SIZE(self, path):
            if args.hide_size:
                self.respond("502 SIZE not implemented.")
                return
            super().ftp_SIZE(path)

    class DataHandler(TLS_DTPHandler):
        # libcurl starts the data connection's handshake before it sends the
        # transfer command; pyftpdlib would take the early bytes for a
        # client that went away.
        def readable(self):
            if getattr(self, "_ssl_accepting", False):
                return True
            return super().readable()

    if args.trickle:
        class TrickleHandler(ThrottledDTPHandler):
            write_limit = args.trickle
        Handler.dtp_handler = TrickleHandler
    if args.cert:
        Handler.dtp_handler = DataHandler
        Handler.certfile = args.cert
        Handler.keyfile = args.key
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elr")
    Handler.authorizer = authorizer
    Handler.banner = "pokladna test server ready"

    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    sys.exit(main())
