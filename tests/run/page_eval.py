#!/usr/bin/env python3
"""Evaluates a script in each page that the web engine's remote-debugging
endpoint lists with an address starting with PREFIX, and prints each page's
result as JSON on a line of its own. Nothing is printed when no page matches.
   page_eval.py PORT PREFIX EXPRESSION"""
import base64
import json
import os
import socket
import struct
import sys
import urllib.request


def pages(port):
    with urllib.request.urlopen(f'http://127.0.0.1:{port}/json/list', timeout=5) as reply:
        return json.load(reply)


def send_text(sock, text):
    data = text.encode()
    mask = os.urandom(4)
    if len(data) < 126:
        header = struct.pack('!BB', 0x81, 0x80 | len(data))
    elif len(data) < 65536:
        header = struct.pack('!BBH', 0x81, 0x80 | 126, len(data))
    else:
        header = struct.pack('!BBQ', 0x81, 0x80 | 127, len(data))
    sock.sendall(header + mask + bytes(byte ^ mask[i % 4] for i, byte in enumerate(data)))


def read_exactly(reader, count):
    data = reader.read(count)
    if len(data) != count:
        raise ConnectionError('the page closed the connection')
    return data


def receive_text(reader):
    """The next whole text message; other frames are skipped."""
    message = b''
    while True:
        first, second = read_exactly(reader, 2)
        length = second & 0x7f
        if length == 126:
            length = struct.unpack('!H', read_exactly(reader, 2))[0]
        elif length == 127:
            length = struct.unpack('!Q', read_exactly(reader, 8))[0]
        data = read_exactly(reader, length)
        opcode = first & 0x0f
        if opcode == 0x8:
            raise ConnectionError('the page closed the connection')
        if opcode in (0x0, 0x1):
            message += data
            if first & 0x80:
                return message.decode()


def evaluate(address, expression):
    host_port, path = address.split('://', 1)[1].split('/', 1)
    host, port = host_port.rsplit(':', 1)
    with socket.create_connection((host, int(port)), timeout=10) as sock:
        key = base64.b64encode(os.urandom(16)).decode()
        sock.sendall((f'GET /{path} HTTP/1.1\r\nHost: {host_port}\r\nUpgrade: websocket\r\n'
                      f'Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n').encode())
        reader = sock.makefile('rb')
        status = reader.readline()
        if b' 101 ' not in status:
            raise ConnectionError(status.decode(errors='replace'))
        while reader.readline() not in (b'\r\n', b''):
            pass
        send_text(sock, json.dumps({'id': 1, 'method': 'Runtime.evaluate',
                                    'params': {'expression': expression, 'returnByValue': True}}))
        while True:
            reply = json.loads(receive_text(reader))
            if reply.get('id') == 1:
                return reply.get('result', {}).get('result', {}).get('value')


def main():
    port, prefix, expression = sys.argv[1:4]
    for page in pages(port):
        if page.get('type') == 'page' and page.get('url', '').startswith(prefix) and page.get('webSocketDebuggerUrl'):
            print(json.dumps(evaluate(page['webSocketDebuggerUrl'], expression)))


if __name__ == '__main__':
    main()
