#!/usr/bin/env python3
"""Posts new players as fast as it can from several connections, kills the server with
SIGKILL in the middle and lists every acknowledged post that the store lost.

bench_server_durability.py PORT SERVER_PID sqlite FILE | redis REDIS_PORT | cluster NODE_PORT
Prints: acknowledged=N lost=M"""
import http.client
import os
import signal
import sqlite3
import subprocess
import sys
import threading
import time

port, pid, backend, where = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
acked = []
lock = threading.Lock()
stop = threading.Event()


def worker(n):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
    i = 0
    while not stop.is_set():
        i += 1
        pid_ = f"kill{n}-{i}"
        body = f"table=useBrindlewick&idUser={pid_}&name=K&avatar=Null&score={i}&country=US&win=0&lose=0&fail=0"
        try:
            conn.request("POST", "/PostScoreKx.php", body, {"Content-Type": "application/x-www-form-urlencoded"})
            answer = conn.getresponse().read()
        except Exception:
            return
        if answer == b"Done":
            with lock:
                acked.append((pid_, i))


threads = [threading.Thread(target=worker, args=(n,)) for n in range(16)]
for t in threads:
    t.start()
time.sleep(2.0)
os.kill(pid, signal.SIGKILL)
stop.set()
for t in threads:
    t.join()

lost = 0
if backend == "sqlite":
    db = sqlite3.connect(where)
    for pid_, score in acked:
        row = db.execute("SELECT best FROM players WHERE id = ?", (pid_,)).fetchone()
        if row is None or row[0] < score:
            lost += 1
else:
    from bench_server_seed import SLOTS, key_slot, player_keys, slot_masters
    owner = slot_masters(int(where)) if backend == "cluster" else [int(where)] * SLOTS
    by_master = {}
    for p, score in acked:
        base = player_keys(p)
        by_master.setdefault(owner[key_slot(base)], []).append((base, p, score))
    for redis_port, mine in by_master.items():
        commands = "".join(f"ZSCORE {base}:world {p}\n" for base, p, _ in mine)
        out = subprocess.run(["redis-cli", "-p", str(redis_port)], input=commands.encode(), capture_output=True).stdout
        lines = out.decode().splitlines()
        lost += max(0, len(mine) - len(lines))
        for (_, p, score), line in zip(mine, lines):
            if not line.strip() or float(line) < score:
                lost += 1
print(f"acknowledged={len(acked)} lost={lost}")
