# Loopback FTP servers for the client's tests and benchmark. Prints the port it listens on, then serves.
#   ftpserver.py ROOT [ADDR]   a real server: user "user", password "secret", home ROOT; passive replies name
#                              ADDR instead of the server's own address when given; ADDR "::1" serves on IPv6
#                              loopback instead (extended passive/active replies). Besides the standard commands
#                              it lists a folder on the control connection (SITE INDEX: "200-" and a name per
#                              entry; SITE CMLSD and XCMLSD: "250-" and the MLSD line per entry) and on the data
#                              connection (SITE DMLSD and XDMLSD: as MLSD), and names these in FEAT
#                              It also answers the checksum commands (MD5 with 251, XMD5 and XCRC with 250), and
#                              takes COMB, SITE PSWD, SITE EXEC, SITE MSG, CLNT and LANG (200) and SITE ZONE (210)
#                              without doing anything
#                              When ROOT holds a file ".nlst", NLST sends its bytes as they are instead of the
#                              folder's names (names no file system can hold, listings of any size)
#                              When ROOT holds a file ".retr", each of its lines "NAME MODE" scripts RETR of NAME:
#                              "426" answers 150 and then 426 with no data; "cut" sends the first half of the file
#                              and answers 226; "freeze" answers 150, takes the data connection and sends nothing
#                              When ROOT holds a file ".rest", REST is answered with its text and the position is
#                              not taken: "502 ..." as by a server without REST, "350 ..." as by one that says yes
#                              and sends the whole file, any other code as by one that answers it wrongly
#   ftpserver.py --longline    answers the first command with a 40000-byte line and no line end
#   ftpserver.py --close       takes every connection and closes it at once, without a greeting
#   ftpserver.py --busy        greets every connection with a two-line 421 reply and waits for the client to close
#   ftpserver.py --trickle     logs anyone in and answers NLST with one byte every 5 ms, for as long as the client
#                              reads
#   ftpserver.py --login       a scripted peer for the login steps, one connection after another, by user name:
#                              "direct" is in after USER (230); "otp" gets a one-time-password challenge for
#                              "otp-md5 99 TeSt" and is in after PASS; "acct" is asked for an account after PASS (332)
#                              and is in after ACCT; "hangup" is in after USER and has the connection closed at
#                              QUIT, without a 221; anyone else is asked for a password and refused. SIZE is
#                              answered 213 with its argument as the size
#   ftpserver.py --stall       a scripted peer for stalls, one connection after another, by user name: "midline"
#                              answers USER with "331-" and a line, then the start of the final line, and nothing
#                              more; "dribble" answers USER with "331-" lines a byte every 2 ms, for as long as the
#                              client reads; "endless" answers USER with "331-" lines without end, 512 at a time
#                              every 2 ms; anyone else is in after PASS and then: "pasvclose" has the connection
#                              closed right after the PASV reply; "listcut" gets 150 to NLST, the start of a name on
#                              the data connection, and both connections closed; "listfreeze" the same with both
#                              connections held open and silent; "listreset" gets 150, 16 MB on the data connection
#                              (more than the buffers hold: the client has been reading), the data connection reset,
#                              then 226 on the control connection, which stays open; "storreset" gets 150 to STOR,
#                              its data connection reset once 64 KB of it came, then 226 on the control connection
#   ftpserver.py --late150     logs anyone in; answers PASV with a port where nothing listens, and RETR only once
#                              the next command has come: "150" late, then that command's own reply
#   ftpserver.py --lateport    logs anyone in; connects to the address of a PORT only once RETR has come, and
#                              sends "alpha" there
#   ftpserver.py --modez       a scripted peer for compressed transfers: logs anyone in, accepts MODE Z and PASV,
#                              keeps stored files in memory; "fixed.bin" holds bytes i*7+i//1000 (i < 100000),
#                              "bad.bin" sends bytes that are not zlib data
import logging
import os
import socket
import sys


def listener(backlog=1):
    """A socket listening on a free loopback port."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(backlog)
    return s


def served(backlog=1):
    """The listener the client under test connects to; its port is printed for the test."""
    s = listener(backlog)
    print(s.getsockname()[1], flush=True)
    return s


def commands(conn):
    """The commands arriving on a control connection, as (VERB, argument)."""
    for raw in conn.makefile("rb"):
        cmd, _, arg = raw.decode("latin-1").strip().partition(" ")
        yield cmd.upper(), arg


def passive(conn):
    """A data listener, announced to the client in a 227 reply."""
    d = listener()
    p = d.getsockname()[1]
    conn.sendall(b"227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (p >> 8, p & 255))
    return d


if sys.argv[1] == "--longline":
    srv = served(1)
    conn, _ = srv.accept()
    conn.sendall(b"220 ready\r\n")
    conn.recv(1000)
    conn.sendall(b"331 " + b"x" * 40000)
    conn.recv(1000)  # holds the connection until the client drops it
    sys.exit(0)

if sys.argv[1] == "--close":
    srv = served(4)
    while True:
        srv.accept()[0].close()

if sys.argv[1] == "--trickle":
    import time
    srv = served(1)
    conn, _ = srv.accept()
    conn.sendall(b"220 trickle peer\r\n")
    data_srv = None
    replies = {"USER": b"331 password\r\n", "PASS": b"230 in\r\n", "CWD": b"250 here\r\n", "TYPE": b"200 ok\r\n"}
    for cmd, _ in commands(conn):
        if cmd == "PASV":
            data_srv = passive(conn)
        elif cmd == "NLST":
            conn.sendall(b"150 data\r\n")
            d, _ = data_srv.accept()
            try:
                while True:
                    d.sendall(b"x")
                    time.sleep(0.005)
            except OSError:
                break
        elif cmd == "QUIT":
            conn.sendall(b"221 bye\r\n")
            break
        else:
            conn.sendall(replies.get(cmd, b"502 not here\r\n"))
    sys.exit(0)


def sessions(banner):
    """Control connections one after another, each greeted with the banner and closed once the caller is done."""
    srv = served(4)
    while True:
        conn, _ = srv.accept()
        conn.sendall(banner)
        yield conn
        conn.close()


if sys.argv[1] == "--busy":
    for conn in sessions(b"421-Too many users\r\n421 Try later\r\n"):
        conn.recv(1000)  # until the client closes the connection

if sys.argv[1] == "--login":
    for conn in sessions(b"220 login peer\r\n"):
        user = ""
        for cmd, arg in commands(conn):
            if cmd == "USER":
                user = arg
                conn.sendall({"direct": b"230 in without a password\r\n", "hangup": b"230 in\r\n",
                              "otp": b"331 Response to otp-md5 99 TeSt required.\r\n"}.get(arg, b"331 password\r\n"))
            elif cmd == "PASS":
                conn.sendall({"otp": b"230 in\r\n", "acct": b"332 account needed\r\n"}.get(user, b"530 no\r\n"))
            elif cmd == "ACCT":
                conn.sendall(b"230 in\r\n")
            elif cmd == "SIZE":
                conn.sendall(b"213 " + arg.encode("latin-1") + b"\r\n")
            elif cmd == "QUIT":
                if user != "hangup":
                    conn.sendall(b"221 bye\r\n")
                break
            else:
                conn.sendall(b"502 not here\r\n")

if sys.argv[1] == "--stall":
    import struct
    import time
    for conn in sessions(b"220 stall peer\r\n"):
        user = ""
        data_srv = None
        try:
            for cmd, arg in commands(conn):
                if cmd == "USER":
                    user = arg
                    if user == "midline":
                        conn.sendall(b"331-one line\r\n331 passw")
                        conn.recv(1000)  # holds the connection until the client drops it
                        break
                    while user == "dribble":
                        for b in b"331-.\r\n":
                            conn.sendall(bytes([b]))
                            time.sleep(0.002)
                    while user == "endless":
                        conn.sendall(b"331-and another line\r\n" * 512)
                        time.sleep(0.002)  # lets the test's clock move, which waits while data is due
                    conn.sendall(b"331 password\r\n")
                elif cmd == "PASS":
                    conn.sendall(b"230 in\r\n")
                elif cmd in ("CWD", "TYPE"):
                    conn.sendall(b"200 ok\r\n")
                elif cmd == "PASV":
                    data_srv = passive(conn)
                    if user == "pasvclose":
                        break
                elif cmd == "NLST":
                    conn.sendall(b"150 data\r\n")
                    d, _ = data_srv.accept()
                    d.sendall(b"x" * (16 << 20) if user == "listreset" else b"dev1-2310")
                    if user == "listfreeze":
                        conn.recv(1000)  # holds both connections until the client drops them
                    if user == "listreset":
                        d.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                        d.close()  # a reset, not an orderly close
                        conn.sendall(b"226 done\r\n")
                        continue
                    d.close()
                    break
                elif cmd == "STOR" and user == "storreset":
                    conn.sendall(b"150 data\r\n")
                    d, _ = data_srv.accept()
                    got = 0
                    while 0 <= got < 64 << 10:
                        block = d.recv(65536)
                        got = got + len(block) if block else -1
                    d.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    d.close()  # a reset while the client still sends
                    conn.sendall(b"226 done\r\n")
                elif cmd == "QUIT":
                    conn.sendall(b"221 bye\r\n")
                    break
                else:
                    conn.sendall(b"502 not here\r\n")
        except OSError:
            pass
        if data_srv:
            data_srv.close()

if sys.argv[1] == "--late150":
    srv = served(1)
    conn, _ = srv.accept()
    conn.sendall(b"220 late peer\r\n")
    replies = {"USER": b"331 password\r\n", "PASS": b"230 in\r\n", "TYPE": b"200 ok\r\n", "QUIT": b"221 bye\r\n"}
    retr = False
    for cmd, _ in commands(conn):
        if cmd == "PASV":
            closed = listener()
            p = closed.getsockname()[1]
            closed.close()  # nothing listens there: the client's data connection is refused
            conn.sendall(b"227 Entering Passive Mode (127,0,0,1,%d,%d)\r\n" % (p >> 8, p & 255))
            continue
        if retr:
            conn.sendall(b"150 Opening data connection\r\n")
            retr = False
        if cmd == "RETR":
            retr = True
            continue
        conn.sendall(replies.get(cmd, b"502 not here\r\n"))
        if cmd == "QUIT":
            break
    sys.exit(0)

if sys.argv[1] == "--lateport":
    srv = served(1)
    conn, _ = srv.accept()
    conn.sendall(b"220 late port peer\r\n")
    replies = {"USER": b"331 password\r\n", "PASS": b"230 in\r\n", "QUIT": b"221 bye\r\n"}
    target = None
    for cmd, arg in commands(conn):
        if cmd == "PORT":
            n = [int(x) for x in arg.split(",")]
            target = (".".join(map(str, n[:4])), n[4] * 256 + n[5])
            conn.sendall(b"200 port taken\r\n")
        elif cmd == "RETR":
            conn.sendall(b"150 data\r\n")
            d = socket.create_connection(target)
            d.sendall(b"alpha")
            d.close()
            conn.sendall(b"226 done\r\n")
        else:
            conn.sendall(replies.get(cmd, b"502 not here\r\n"))
            if cmd == "QUIT":
                break
    sys.exit(0)

if sys.argv[1] == "--modez":
    import zlib
    files = {"fixed.bin": bytes((i * 7 + i // 1000) & 255 for i in range(100000))}
    srv = served(1)
    conn, _ = srv.accept()
    conn.sendall(b"220 modez peer\r\n")
    data_srv = None
    zmode = False
    for cmd, arg in commands(conn):
        if cmd == "USER":
            conn.sendall(b"331 password\r\n")
        elif cmd == "PASS":
            conn.sendall(b"230 in\r\n")
        elif cmd == "MODE":
            zmode = arg.upper() == "Z"
            conn.sendall(b"200 mode set\r\n")
        elif cmd == "PASV":
            data_srv = passive(conn)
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

class Handler(FTPHandler):
    proto_cmds = dict(FTPHandler.proto_cmds)
    for name in ("SITE INDEX", "SITE CMLSD", "SITE DMLSD", "XCMLSD", "XDMLSD"):
        proto_cmds[name] = dict(perm="l", auth=True, arg=None, help="Syntax: %s [<SP> path]" % name)
    for name in ("MD5", "XMD5", "XCRC"):
        proto_cmds[name] = dict(perm="r", auth=True, arg=True, help="Syntax: %s <SP> file" % name)
    for name in ("COMB", "SITE PSWD", "SITE EXEC", "SITE MSG", "SITE ZONE", "CLNT", "LANG"):
        proto_cmds[name] = dict(perm=None, auth=True, arg=None, help="Syntax: %s [<SP> text]" % name)

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._extra_feats = ["SITE INDEX;CMLSD;DMLSD", "XCMLSD", "XDMLSD"]

    def _list_on_control(self, path, code, mlsx):
        if not self.fs.isdir(path):
            self.respond("501 No such directory.")
            return
        names = sorted(self.fs.listdir(path))
        perms = self.authorizer.get_perms(self.username)
        lines = ([b.decode("utf8") for b in self.fs.format_mlsx(path, names, perms, self._current_facts)]
                 if mlsx else [n + "\r\n" for n in names])
        self.push("".join("%d-%s" % (code, line) for line in lines))
        self.respond("%d End of list." % code)

    def ftp_SITE_INDEX(self, path):
        self._list_on_control(path, 200, False)

    def ftp_SITE_CMLSD(self, path):
        self._list_on_control(path, 250, True)

    def ftp_NLST(self, path):
        scripted = os.path.join(self.fs.root, ".nlst")
        if not os.path.isfile(scripted):
            return FTPHandler.ftp_NLST(self, path)
        with open(scripted, "rb") as f:
            self.push_dtp_data(f.read(), cmd="NLST")
        return path

    def ftp_REST(self, line):
        scripted = os.path.join(self.fs.root, ".rest")
        if os.path.isfile(scripted):
            with open(scripted) as f:
                self.respond(f.read().strip())
            return
        return FTPHandler.ftp_REST(self, line)

    def ftp_RETR(self, file):
        scripted = os.path.join(self.fs.root, ".retr")
        mode = None
        if os.path.isfile(scripted):
            with open(scripted) as f:
                modes = dict(line.split() for line in f if line.strip())
            mode = modes.get(os.path.basename(file))
        if mode == "426":
            self.respond("150 File status okay. About to open data connection.")
            self._shutdown_connecting_dtp()
            if self.data_channel is not None:
                self.data_channel.close()
            self.respond("426 Connection closed; transfer aborted.")
            return None
        if mode == "freeze":
            self.respond("150 frozen")
            return None
        if mode == "cut":
            with open(file, "rb") as f:
                data = f.read()
            self.push_dtp_data(data[:len(data) // 2], cmd="RETR")
            return file
        return FTPHandler.ftp_RETR(self, file)

    def _checksum(self, path, answer):
        """Answers with answer(name, bytes) for the file named, quoted or not, or 550 when there is none."""
        path = path.replace('"', "")
        try:
            with open(path, "rb") as f:
                data = f.read()
        except OSError:
            self.respond("550 No such file.")
            return
        self.respond(answer(os.path.basename(path), data))

    def ftp_MD5(self, path):
        import hashlib
        self._checksum(path, lambda name, data: "251 %s %s" % (name, hashlib.md5(data).hexdigest().upper()))

    def ftp_XMD5(self, path):
        import hashlib
        self._checksum(path, lambda name, data: "250 %s" % hashlib.md5(data).hexdigest().upper())

    def ftp_XCRC(self, path):
        import zlib
        self._checksum(path, lambda name, data: "250 %08X" % zlib.crc32(data))

    def _taken(self, line):
        self.respond("200 Command okay.")

    ftp_COMB = ftp_SITE_PSWD = ftp_SITE_EXEC = ftp_SITE_MSG = ftp_CLNT = ftp_LANG = _taken

    def ftp_SITE_ZONE(self, line):
        self.respond("210 UTC+0")

    ftp_XCMLSD = ftp_SITE_CMLSD
    ftp_SITE_DMLSD = FTPHandler.ftp_MLSD
    ftp_XDMLSD = FTPHandler.ftp_MLSD


logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user("user", "secret", sys.argv[1], perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.banner = "test server ready"
listen = "127.0.0.1"
if len(sys.argv) > 2 and sys.argv[2] == "::1":
    listen = "::1"
elif len(sys.argv) > 2:
    Handler.masquerade_address = sys.argv[2]
server = FTPServer((listen, 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
