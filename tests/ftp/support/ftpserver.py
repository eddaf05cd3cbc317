# Loopback FTP servers for the client's tests and benchmark. Prints the port it listens on, then serves.
#   ftpserver.py ROOT [ADDR]   a real server: user "user", password "secret", home ROOT; passive replies name
#                              ADDR instead of the server's own address when given; ADDR "::1" serves on IPv6
#                              loopback instead (extended passive/active replies)
#   ftpserver.py --longline    answers the first command with a 40000-byte line and no line end
#   ftpserver.py --modez       a scripted peer for compressed transfers: logs anyone in, accepts MODE Z and PASV,
#                              keeps stored files in memory; "fixed.bin" holds bytes i*7+i//1000 (i < 100000),
#                              "bad.bin" sends bytes that are not zlib data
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

if sys.argv[1] == "--modez":
    import zlib
    files = {"fixed.bin": bytes((i * 7 + i // 1000) & 255 for i in range(100000))}
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen(1)
    print(srv.getsockname()[1], flush=True)
    conn, _ = srv.accept()
    ctl = conn.makefile("rb")
    conn.sendall(b"220 modez peer\r\n")
    data_srv = None
    zmode = False
    for raw in ctl:
        cmd, _, arg = raw.decode("latin-1").strip().partition(" ")
        cmd = cmd.upper()
        if cmd == "USER":
            conn.sendall(b"331 password\r\n")
        elif cmd == "PASS":
            conn.sendall(b"230 in\r\n")
        elif cmd == "MODE":
            zmode = arg.upper() == "Z"
            conn.sendall(b"200 mode set\r\n")
        elif cmd == "PASV":
            data_srv = socket.socket()
            data_srv.bind(("127.0.0.1", 0))
            data_srv.listen(1)
            p = data_srv.getsockname()[1]
            conn.sendall(b"227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (p >> 8, p & 255))
        elif cmd in ("RETR", "STOR"):
            conn.sendall(b"150 data\r\n")
            d, _ = data_srv.accept()
            if cmd == "RETR":
                body = files.get(arg, b"")
                d.sendall(b"not zlib data at all" * 50 if arg == "bad.bin" else zlib.compress(body) if zmode else body)
            else:
                got = b""
                while True:
                    chunk = d.recv(65536)
                    if not chunk:
                        break
                    got += chunk
                files[arg] = zlib.decompress(got) if zmode else got
            d.close()
            data_srv.close()
            conn.sendall(b"226 done\r\n")
        elif cmd == "QUIT":
            conn.sendall(b"221 bye\r\n")
            break
        else:
            conn.sendall(b"502 not here\r\n")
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
