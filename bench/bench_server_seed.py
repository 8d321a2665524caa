#!/usr/bin/env python3
"""Fills a store with a million players.

bench_server_seed.py sqlite FILE | redis PORT | cluster PORT (any node of a Redis Cluster)

The Redis keys are laid out as the server lays them out: players spread over 60 buckets,
every key of a bucket carrying the bucket's hash tag; in a cluster each master gets the
players of the buckets it serves."""
import random
import socket
import sqlite3
import subprocess
import sys

PLAYERS = 1_000_000
COUNTRIES = ["US", "VN", "FR", "DE", "JP"]
BUCKETS = 60
SLOTS = 16384


def crc16(data):
    """CRC16-CCITT (XMODEM), as Redis Cluster hashes keys."""
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) & 0xFFFF if crc & 0x8000 else (crc << 1) & 0xFFFF
    return crc


def key_slot(key):
    start = key.find("{")
    if start >= 0:
        end = key.find("}", start + 1)
        if end > start + 1:
            key = key[start + 1:end]
    return crc16(key.encode()) % SLOTS


def bucket_of(player_id):
    """The server's bucket of a player: FNV-1a (64 bits) of the id, mixed, modulo 60."""
    h = 14695981039346656037
    for c in player_id.encode():
        h = ((h ^ c) * 1099511628211) % 2**64
    h ^= h >> 33
    h = (h * 0xFF51AFD7ED558CCD) % 2**64
    h ^= h >> 33
    return h % BUCKETS


def bucket_tags():
    """Bucket b's tag: "b<b>-<n>" for the smallest n whose slot is in the middle half of the b-th sixtieth."""
    tags = []
    for b in range(BUCKETS):
        low, high = b * SLOTS // BUCKETS, (b + 1) * SLOTS // BUCKETS
        quarter = (high - low) // 4
        n = 0
        while not low + quarter <= key_slot(f"b{b}-{n}") < high - quarter:
            n += 1
        tags.append(f"b{b}-{n}")
    return tags


TAGS = bucket_tags()


def player_keys(player_id):
    """The start of every key of the player's bucket, e.g. "bw:{b17-60}"."""
    return "bw:{" + TAGS[bucket_of(player_id)] + "}"


def resp(*args):
    out = [f"*{len(args)}\r\n"]
    for a in args:
        a = str(a)
        out.append(f"${len(a.encode())}\r\n{a}\r\n")
    return "".join(out)


def command(port, *args):
    """One command to 127.0.0.1:port; its answer as Python values."""
    with socket.create_connection(("127.0.0.1", port)) as s:
        s.sendall(resp(*args).encode())
        f = s.makefile("rb")

        def read():
            line = f.readline().rstrip(b"\r\n")
            kind, rest = line[:1], line[1:]
            if kind in (b"+", b"-"):
                return rest.decode()
            if kind == b":":
                return int(rest)
            if kind == b"$":
                n = int(rest)
                if n < 0:
                    return None
                data = f.read(n + 2)[:-2]
                return data.decode()
            if kind == b"*":
                return [read() for _ in range(int(rest))]
            raise ValueError(line)

        return read()


def slot_masters(port):
    """slot -> the port of the master serving it, from CLUSTER SLOTS."""
    owner = [None] * SLOTS
    for first, last, master, *_ in command(port, "CLUSTER", "SLOTS"):
        for s in range(first, last + 1):
            owner[s] = int(master[1])
    return owner


def seed_sqlite(path):
    db = sqlite3.connect(path)
    rng = random.Random(7)
    rows = ((f"p{i}", f"P{i}", "Null", COUNTRIES[i % 5], rng.randrange(1_000_000), i, i % 7, i % 5, 0)
            for i in range(1, PLAYERS + 1))
    db.executemany("INSERT OR REPLACE INTO players (id, name, avatar, country, best, reached, win, lose, fail)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()


def seed_redis(port, cluster):
    owner = slot_masters(port) if cluster else [port] * SLOTS
    pipes = {p: subprocess.Popen(["redis-cli", "-p", str(p), "--pipe"], stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL) for p in set(owner)}
    pending = {p: [] for p in pipes}

    def send(base, *commands, force=False):
        out = pending[owner[key_slot(base)]]
        out.extend(commands)
        if len(out) > 20000 or force:
            pipes[owner[key_slot(base)]].stdin.write("".join(out).encode())
            out.clear()

    rng = random.Random(7)
    for i in range(1, PLAYERS + 1):
        best, country, win, lose = rng.randrange(1_000_000), COUNTRIES[i % 5], i % 7, i % 5
        pid = f"p{i}"
        base = player_keys(pid)
        commands = [resp("HSET", f"{base}:player:{pid}", "name", f"P{i}", "avatar", "Null", "country", country,
                         "best", best, "win", win, "lose", lose, "fail", 0),
                    resp("ZADD", f"{base}:world", best, pid),
                    resp("ZADD", f"{base}:country:{country}", best, pid)]
        if win + lose:
            # Races won times 2^32 plus a tie-breaker, as the server keeps them.
            commands.append(resp("ZADD", f"{base}:races", win * 4294967296 + (4294967295 - i), pid))
        send(base, *commands)
    for tag in TAGS:
        base = "bw:{" + tag + "}"
        send(base, *(resp("SADD", f"{base}:countries", c) for c in COUNTRIES), force=True)
    send("bw:layout", resp("SET", "bw:layout", "buckets 60"), force=True)
    for pipe in pipes.values():
        pipe.stdin.close()
    for pipe in pipes.values():
        if pipe.wait() != 0:
            sys.exit("redis-cli --pipe failed")


if __name__ == "__main__":
    if sys.argv[1] == "sqlite":
        seed_sqlite(sys.argv[2])
    else:
        seed_redis(int(sys.argv[2]), sys.argv[1] == "cluster")
