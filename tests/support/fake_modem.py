#!/usr/bin/python3
"""A scripted GSM modem on one end of a serial line, for the modem tests.

Usage: fake_modem.py PORT CONFIG_JSON

It echoes every command (as a modem with E1 does) and answers ATZ, AT, AT&F, +CMGF, +CNMI,
+CPMS, +CPMS?, +CGMM, +CMGS (prompt, then the PDU up to Ctrl-Z), +CMGR of the stored PDUs and
+CMGD. Lines on standard input steer it: "cmti N" announces a new message at index N,
"raw HEX" sends the bytes of HEX as they are, "quit" ends it.
Every command and PDU it receives is printed as one JSON object per line on standard output;
the first line is {"ready": true}.

CONFIG keys: model (text), capacity (int), stored ({"index": "PDU hex"}), silent (never
answer), empty ("ok" or "error": how an empty place answers +CMGR), refuse_parts (numbers of
the +CMGS to refuse, from 1), places (the places +CMGD takes, capacity by default; others get
"+CMS ERROR: 321"), refuse_delete (indices whose +CMGD answers "ERROR").
"""
import json
import os
import select
import sys

import serial


def main():
    port, config = sys.argv[1], json.loads(sys.argv[2])
    model = config.get("model", "FAKE-GSM 1")
    capacity = int(config.get("capacity", 50))
    stored = {int(k): v for k, v in config.get("stored", {}).items()}
    silent = bool(config.get("silent", False))
    empty_error = config.get("empty", "ok") == "error"
    refuse = set(config.get("refuse_parts", []))
    places = int(config.get("places", capacity))
    refuse_delete = set(config.get("refuse_delete", []))

    line = serial.Serial(port, 115200, timeout=0)
    out = sys.stdout

    def report(**event):
        out.write(json.dumps(event) + "\n")
        out.flush()

    def send(text):
        if not silent:
            line.write(text.encode("latin-1"))
            line.flush()

    state = {"pdu_mode": False, "sends": 0}
    pending = b""
    report(ready=True)

    def answer(command):
        report(cmd=command)
        send(command + "\r")
        upper = command.upper()
        if upper.startswith("AT+CMGS="):
            state["pdu_mode"] = True
            send("\r\n> ")
        elif upper == "AT+CPMS?":
            used = len(stored)
            send('\r\n+CPMS: "MT",%d,%d,"MT",%d,%d,"MT",%d,%d\r\n\r\nOK\r\n' % ((used, capacity) * 3))
        elif upper.startswith("AT+CPMS="):
            used = len(stored)
            send("\r\n+CPMS: %d,%d,%d,%d,%d,%d\r\n\r\nOK\r\n" % ((used, capacity) * 3))
        elif upper == "AT+CGMM":
            send("\r\n%s\r\n\r\nOK\r\n" % model)
        elif upper.startswith("AT+CMGR="):
            index = int(upper[8:] or "0")
            if index in stored:
                pdu = stored[index]
                centre = int(pdu[0:2], 16)
                send("\r\n+CMGR: 0,,%d\r\n%s\r\n\r\nOK\r\n" % (len(pdu) // 2 - centre - 1, pdu))
            elif empty_error:
                send("\r\n+CMS ERROR: 321\r\n")
            else:
                send("\r\nOK\r\n")
        elif upper.startswith("AT+CMGD="):
            index = int(upper[8:] or "0")
            if index in refuse_delete:
                send("\r\nERROR\r\n")
            elif 1 <= index <= places:
                stored.pop(index, None)
                send("\r\nOK\r\n")
            else:
                send("\r\n+CMS ERROR: 321\r\n")
        elif upper in ("AT", "ATZ") or upper.startswith("AT&F") or upper.startswith("AT+CNMI") or upper.startswith("AT+CMGF"):
            send("\r\nOK\r\n")
        else:
            send("\r\nERROR\r\n")

    while True:
        ready, _, _ = select.select([line.fileno(), sys.stdin.fileno()], [], [], 1.0)
        if sys.stdin.fileno() in ready:
            order = sys.stdin.readline()
            if not order or order.strip() == "quit":
                return
            word, _, argument = order.strip().partition(" ")
            if word == "cmti":
                send('\r\n+CMTI: "MT",%d\r\n' % int(argument))
            elif word == "raw":
                send(bytes.fromhex(argument).decode("latin-1"))
        if line.fileno() in ready:
            try:
                pending += os.read(line.fileno(), 4096)
            except OSError:
                return
            while True:
                if state["pdu_mode"]:
                    end = pending.find(b"\x1a")
                    if end < 0:
                        break
                    pdu = pending[:end].decode("latin-1")
                    pending = pending[end + 1:]
                    state["pdu_mode"] = False
                    state["sends"] += 1
                    report(pdu=pdu)
                    send(pdu)
                    if state["sends"] in refuse:
                        send("\r\n+CMS ERROR: 500\r\n")
                    else:
                        send("\r\n+CMGS: %d\r\n\r\nOK\r\n" % state["sends"])
                    continue
                end = pending.find(b"\r")
                if end < 0:
                    break
                command = pending[:end].decode("latin-1").lstrip("\x1a\n")
                pending = pending[end + 1:]
                if command:
                    answer(command)


if __name__ == "__main__":
    main()
