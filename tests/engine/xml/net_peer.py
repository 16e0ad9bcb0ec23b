#!/usr/bin/env python3
"""Loopback peers for the net accessor tests: an HTTP server, an HTTPS server whose certificate
names localhost, and an HTTPS server whose certificate names another host, all signed by a CA
made here for this run. Prints one JSON line with the ports and the CA file, then serves until
its standard input closes (or five minutes pass; the first argument, when given, is another number
of seconds)."""
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading

DOC = b'<?xml version="1.0"?>\n<doc>hello</doc>\n'
DTD = b'<!ELEMENT doc (#PCDATA)>\n<!ENTITY greet "hello from the dtd">\n'
# A small schema, for documents that name a remote one.
SCHEMA = (b'<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">'
          b'<xs:element name="doc" type="xs:int"/></xs:schema>')
BIG = b'<?xml version="1.0"?>\n<big>' + b''.join(b'<i>%d</i>' % i for i in range(20000)) + b'</big>\n'


def openssl(*args, cwd):
    subprocess.run(['openssl', *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes']
    openssl('req', '-x509', *ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Quorvin Test CA',
            '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign', cwd=folder)
    for name, cn, san in (('good', 'localhost', 'DNS:localhost,IP:127.0.0.1'),
                          ('wrong', 'wrong.example', 'DNS:wrong.example')):
        with open(os.path.join(folder, name + '.ext'), 'w') as f:
            f.write('subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' % san)
        openssl('req', *ec, '-keyout', name + '.key', '-out', name + '.csr', '-subj', '/CN=' + cn, cwd=folder)
        openssl('x509', '-req', '-in', name + '.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
                '-out', name + '.pem', '-days', '2', '-extfile', name + '.ext', cwd=folder)


stop = threading.Event()
ports = {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def send_body(self, body, content_type='application/xml'):
        self.send_response(200)
        self.send_header('Content-Type', content_type)
        self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_response(302)
        self.send_header('Location', location)
        self.send_header('Content-Length', '0')
        self.end_headers()

    def do_GET(self):
        if self.path == '/doc.xml':
            self.send_body(DOC)
        elif self.path == '/big.xml':
            self.send_body(BIG)
        elif self.path == '/schema.xsd':
            self.send_body(SCHEMA)
        elif self.path == '/doc.dtd':
            self.send_body(DTD, 'application/xml-dtd')
        elif self.path == '/with-dtd.xml':
            self.send_body(b'<?xml version="1.0"?>\n<!DOCTYPE doc SYSTEM "https://localhost:%d/doc.dtd">\n'
                           b'<doc>&greet;</doc>\n' % ports['https'])
        elif self.path == '/redirect-https':
            self.redirect('https://localhost:%d/doc.xml' % ports['https'])
        elif self.path == '/redirect-ftp':
            self.redirect('ftp://127.0.0.1:%d/doc.xml' % ports['http'])
        elif self.path == '/trickle':
            # A byte every half second: never slow enough for a low-speed abort.
            self.send_response(200)
            self.send_header('Content-Length', '1000')
            self.end_headers()
            for _ in range(1000):
                if stop.wait(0.5):
                    break
                self.wfile.write(b' ')
                self.wfile.flush()
        elif self.path == '/endless':
            # No declared length, and more than any limit the tests set.
            self.send_response(200)
            self.send_header('Connection', 'close')
            self.end_headers()
            chunk = b'<i/>' * 4096
            for _ in range(64):
                self.wfile.write(chunk)
            self.close_connection = True
        elif self.path == '/stall':
            # Headers, then silence: the client has to give up by itself.
            self.send_response(200)
            self.send_header('Content-Length', '1000')
            self.end_headers()
            self.wfile.flush()
            stop.wait(30)
        else:
            self.send_error(404)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are what some tests provoke


def serve(context=None):
    server = Server(('127.0.0.1', 0), Handler)
    if context:
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    folder = tempfile.mkdtemp(prefix='qv-net-peer-')
    make_certificates(folder)
    servers = [serve()]
    ports['http'] = servers[0].server_address[1]
    for name in ('good', 'wrong'):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, name + '.pem'), os.path.join(folder, name + '.key'))
        servers.append(serve(context))
        ports['https' if name == 'good' else 'wrong'] = servers[-1].server_address[1]
    print(json.dumps({'http': ports['http'], 'https': ports['https'], 'wrong': ports['wrong'],
                      'ca': os.path.join(folder, 'ca.pem')}), flush=True)
    lifetime = float(sys.argv[1]) if len(sys.argv) > 1 else 300
    watchdog = threading.Timer(lifetime, lambda: os._exit(3))
    watchdog.daemon = True
    watchdog.start()
    sys.stdin.read()
    stop.set()
    shutil.rmtree(folder, ignore_errors=True)
    os._exit(0)  # no need to wait for the serving threads


if __name__ == '__main__':
    main()
