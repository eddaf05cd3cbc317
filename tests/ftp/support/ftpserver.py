# Loopback FTP servers for the client's tests and benchmark. Prints the port it listens on, then serves.
#   ftpserver.py ROOT [ADDR]   a real server: user "user", password "secret", home ROOT; passive replies name
#                              ADDR instead of the server's own address when given; ADDR "::1" serves on IPv6
#                              loopback instead (extended passive/active replies)
#   ftpserver.py --longline    answers the first command with a 40000-byte line and no line end
import logging
import socket
import sys

if sys.argv[1] == "--longline":
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    print(srv.getsockname()[1], flush=True)
    conn, _ = srv.accept()
    conn.sendall(b"220 ready\r\n")
    conn.recv(1000)
    conn.sendall(b"331 " + b"x" * 40000)
    conn.recv(1000)  # holds the connection until the client drops it
    sys.exit(0)

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user("user", "secret", sys.argv[1], perm="elradfmwMT")
FTPHandler.authorizer = authorizer
FTPHandler.banner = "test server ready"
listen = "127.0.0.1"
if len(sys.argv) > 2 and sys.argv[2] == "::1":
    listen = "::1"
elif len(sys.argv) > 2:
    FTPHandler.masquerade_address = sys.argv[2]
server = FTPServer((listen, 0), FTPHandler)
print(server.address[1], flush=True)
server.serve_forever()
