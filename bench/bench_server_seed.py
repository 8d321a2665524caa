#!/usr/bin/env python3
"""Fills a store with a million players: bench_server_seed.py sqlite FILE | redis PORT[,PORT...].

With several Redis ports the players are spread over them as the server places them."""
import random
import sqlite3
import subprocess
import sys

PLAYERS = 1_000_000
COUNTRIES = ["US", "VN", "FR", "DE", "JP"]


def seed_sqlite(path):
    db = sqlite3.connect(path)
    rng = random.Random(7)
    rows = ((f"p{i}", f"P{i}", "Null", COUNTRIES[i % 5], rng.randrange(1_000_000), i, i % 7, i % 5, 0)
            for i in range(1, PLAYERS + 1))
    db.executemany("INSERT OR REPLACE INTO players (id, name, avatar, country, best, reached, win, lose, fail)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)", rows)
    db.commit()
    db.close()


def resp(*args):
    out = [f"*{len(args)}\r\n"]
    for a in args:
        a = str(a)
        out.append(f"${len(a.encode())}\r\n{a}\r\n")
    return "".join(out)


def shard_of(player_id, count):
    """The server's placement: FNV-1a (64 bits) of the id, mixed, modulo the number of instances."""
    h = 14695981039346656037
    for c in player_id.encode():
        h = ((h ^ c) * 1099511628211) % 2**64
    h ^= h >> 33
    h = (h * 0xFF51AFD7ED558CCD) % 2**64
    h ^= h >> 33
    return h % count


def seed_redis(ports):
    rng = random.Random(7)
    chunks = [[] for _ in ports]
    for i in range(1, PLAYERS + 1):
        best, country, win, lose = rng.randrange(1_000_000), COUNTRIES[i % 5], i % 7, i % 5
        pid = f"p{i}"
        out = chunks[shard_of(pid, len(ports))]
        out.append(resp("HSET", f"bw:player:{pid}", "name", f"P{i}", "avatar", "Null", "country", country,
                        "best", best, "win", win, "lose", lose, "fail", 0))
        out.append(resp("ZADD", "bw:board:world", best, pid))
        out.append(resp("ZADD", f"bw:board:country:{country}", best, pid))
        if win + lose:
            # Races won times 2^32 plus a tie-breaker, as the server keeps them.
            out.append(resp("ZADD", "bw:board:races", win * 4294967296 + (4294967295 - i), pid))
    for n, port in enumerate(ports):
        for c in COUNTRIES:
            chunks[n].append(resp("SADD", "bw:countries", c))
        chunks[n].append(resp("SET", "bw:place", f"{n + 1} of {len(ports)}"))
        subprocess.run(["redis-cli", "-p", str(port), "--pipe"], input="".join(chunks[n]).encode(), check=True,
                       stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    if sys.argv[1] == "sqlite":
        seed_sqlite(sys.argv[2])
    else:
        seed_redis([int(p) for p in sys.argv[2].split(",")])
