#!/usr/bin/env python3
"""Loopback peers for the update check tests: an HTTPS server whose certificate names localhost
(signed by a CA made here with openssl for this run), a plain HTTP server, and a listener that
never answers. Prints one JSON line with the ports and the CA file, then serves until its
standard input closes (or five minutes pass)."""
import http.server
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading

ports = {}
hits = []
hits_lock = threading.Lock()


def version(date=1700000001, product='https://www.example.org/quorvin/'):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<update>\n <app>Quorvin</app>\n'
            ' <version> 5.5</version>\n <info>Faster checks.</info>\n'
            ' <product_url>%s</product_url>\n <download_url>https://www.example.org/get</download_url>\n'
            ' <date>%d</date>\n</update>\n' % (product, date)).encode()


def openssl(*args, cwd):
    subprocess.run(['openssl', *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes']
    openssl('req', '-x509', *ec, '-keyout', 'ca.key', '-out', 'ca.pem', '-days', '2', '-subj', '/CN=Update Test CA',
            '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign', cwd=folder)
    with open(os.path.join(folder, 'server.ext'), 'w') as f:
        f.write('subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n')
    openssl('req', *ec, '-keyout', 'server.key', '-out', 'server.csr', '-subj', '/CN=localhost', cwd=folder)
    openssl('x509', '-req', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-CAcreateserial',
            '-out', 'server.pem', '-days', '2', '-extfile', 'server.ext', cwd=folder)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, content_type='application/xml', length=True):
        self.send_response(status)
        self.send_header('Content-Type', content_type)
        if length:
            self.send_header('Content-Length', str(len(body)))
        else:
            self.send_header('Connection', 'close')
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def redirect(self, location):
        self.send_response(302)
        self.send_header('Location', location)
        self.send_header('Content-Length', '0')
        self.end_headers()

    def do_GET(self):
        with hits_lock:
            hits.append(('https ' if isinstance(self.connection, ssl.SSLSocket) else 'http ') + self.path)
        https = 'https://localhost:%d' % ports['https']
        if self.path == '/version.xml':
            self.send_body(version())
        elif self.path == '/redirect-https':
            self.redirect(https + '/version.xml')
        elif self.path == '/redirect-http':
            self.redirect('http://127.0.0.1:%d/version.xml' % ports['http'])
        elif self.path in ('/at-limit.xml', '/over-limit.xml', '/over-limit-unsized.xml'):
            size = 65536 + (0 if self.path == '/at-limit.xml' else 1)
            head = version()[:-len(b'</update>\n')]
            tail = b'</update>\n'
            body = head + b'<pad>' + b'x' * (size - len(head) - len(tail) - 11) + b'</pad>' + tail
            assert len(body) == size
            self.send_body(body, length=self.path != '/over-limit-unsized.xml')
        elif self.path == '/entity.xml':
            self.send_body(('<?xml version="1.0"?>\n<!DOCTYPE update [\n'
                            '  <!ENTITY secret SYSTEM "%s/secret">\n  <!ENTITY %% remote SYSTEM "%s/remote.dtd">\n'
                            '  %%remote;\n]>\n<update><app>&secret;</app><date>1800000000</date></update>\n'
                            % (https, https)).encode())
        elif self.path == '/file-link.xml':
            self.send_body(version(product='file:///etc/passwd'))
        elif self.path == '/html-error':
            self.send_body(b'<html><body><h1>Internal error</h1></body></html>', 500, 'text/html')
        elif self.path == '/hits':
            with hits_lock:
                self.send_body('\n'.join(hits).encode(), content_type='text/plain')
        else:
            self.send_body(b'<update><app>should never be asked</app></update>')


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
    folder = tempfile.mkdtemp(prefix='qv-update-peer-')
    make_certificates(folder)
    ports['http'] = serve().server_address[1]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, 'server.pem'), os.path.join(folder, 'server.key'))
    ports['https'] = serve(context).server_address[1]
    # Connections complete in the kernel's queue, and nothing ever answers them.
    silent = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    silent.bind(('127.0.0.1', 0))
    silent.listen(8)
    ports['silent'] = silent.getsockname()[1]
    print(json.dumps({'http': ports['http'], 'https': ports['https'], 'silent': ports['silent'],
                      'ca': os.path.join(folder, 'ca.pem')}), flush=True)
    lifetime = float(sys.argv[1]) if len(sys.argv) > 1 else 300
    watchdog = threading.Timer(lifetime, lambda: os._exit(3))
    watchdog.daemon = True
    watchdog.start()
    sys.stdin.read()
    shutil.rmtree(folder, ignore_errors=True)
    os._exit(0)


if __name__ == '__main__':
    main()
