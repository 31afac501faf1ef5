#!/usr/bin/python3
"""Writes telegram.session for a data directory so that the program talks to the fake
data center: the fixed SQLite layout of the session store, the fake DCs' loopback
addresses, their permanent auth keys, the home DC, and optionally cached peers and
the update state.

    /usr/bin/python3 tests/fake_dc/seed_session.py --ready ready.json --data-dir DIR

Options:
  --keys home|all|none   which DCs get their auth key (default home: a signed-in
                         session that has not yet talked to other DCs)
  --home-dc N            home DC to record (default: the account's)
  --peers                cache every peer of the account (default: only the signed-in user)
  --no-self              leave the signed-in user out of the peer cache
  --no-update-state      leave the update state empty
  --replace              replace an existing telegram.session
The directory is created with mode 0700, the file with mode 0600.
"""
import argparse
import json
import os
import sqlite3
import sys

SCHEMA = """
CREATE TABLE dc_home (dc_id INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE dc_option (
  dc_id INTEGER NOT NULL PRIMARY KEY,
  ipv4 TEXT NOT NULL,
  ipv6 TEXT NOT NULL,
  auth_key BLOB
);
CREATE TABLE peer_info (peer_id INTEGER NOT NULL PRIMARY KEY, hash INTEGER, subtype INTEGER);
CREATE TABLE update_state (
  pts INTEGER NOT NULL,
  qts INTEGER NOT NULL,
  date INTEGER NOT NULL,
  seq INTEGER NOT NULL
);
CREATE TABLE channel_state (peer_id INTEGER NOT NULL PRIMARY KEY, pts INTEGER NOT NULL);
"""


def parse_args(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ready", required=True, help="ready file written by server.js")
    parser.add_argument("--data-dir", required=True)
    parser.add_argument("--keys", choices=["home", "all", "none"], default="home")
    parser.add_argument("--home-dc", type=int)
    parser.add_argument("--peers", action="store_true")
    parser.add_argument("--no-self", action="store_true")
    parser.add_argument("--no-update-state", action="store_true")
    parser.add_argument("--replace", action="store_true")
    return parser.parse_args(argv)


def create_private_file(path, replace):
    if os.path.lexists(path):
        if not replace:
            raise SystemExit(f"{path} exists; pass --replace to overwrite it")
        os.remove(path)
    fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW | os.O_CLOEXEC, 0o600)
    os.fchmod(fd, 0o600)
    os.close(fd)


def seed(ready, args):
    os.makedirs(args.data_dir, mode=0o700, exist_ok=True)
    os.chmod(args.data_dir, 0o700)
    path = os.path.join(args.data_dir, "telegram.session")
    create_private_file(path, args.replace)

    home = args.home_dc if args.home_dc is not None else ready["home_dc"]
    db = sqlite3.connect(path)
    db.executescript("BEGIN;" + SCHEMA + "PRAGMA user_version = 1; COMMIT;")
    with db:
        db.execute("INSERT INTO dc_home (dc_id) VALUES (?)", (home,))
        for dc in ready["dcs"]:
            with_key = args.keys == "all" or (args.keys == "home" and dc["id"] == home)
            key = bytes.fromhex(dc["auth_key"]) if with_key else None
            db.execute(
                "INSERT INTO dc_option (dc_id, ipv4, ipv6, auth_key) VALUES (?, ?, ?, ?)",
                (dc["id"], f"{dc['host']}:{dc['port']}", f"[::1]:{dc['port']}", key),
            )
        self_id = ready["self"]["id"] if ready.get("self") else None
        for peer in ready["peers"]:
            is_self = peer["peer_id"] == self_id
            if (is_self and args.no_self) or (not is_self and not args.peers):
                continue
            db.execute(
                "INSERT INTO peer_info (peer_id, hash, subtype) VALUES (?, ?, ?)",
                (peer["peer_id"], int(peer["hash"]), peer["subtype"]),
            )
        if not args.no_update_state:
            s = ready["state"]
            db.execute(
                "INSERT INTO update_state (pts, qts, date, seq) VALUES (?, ?, ?, ?)",
                (s["pts"], s["qts"], s["date"], s["seq"]),
            )
    db.close()
    return path


def main(argv):
    args = parse_args(argv)
    with open(args.ready, encoding="utf-8") as f:
        ready = json.load(f)
    print(seed(ready, args))


if __name__ == "__main__":
    main(sys.argv[1:])
