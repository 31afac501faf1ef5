"""`vintorak chats` against the fake data center: walks across processes, search, cursors, the
peer cache."""

import base64
import json
import os
import sqlite3
import unittest

from fake_dc import load_account
from vintorak_run import FakeDcTestCase, VintorakTestCase

# The description's own chats: an archived pinned chat and a few names for search, before a
# generated account of 60 dialogs (3 pinned; dialogs 24 and 49 archived; IDs 100000 + i).
OWN_CHATS = {
    "users": [
        {"id": 2000, "access_hash": "8000", "first_name": "Зувра", "last_name": "Ключ",
         "username": "zuvra"},
        {"id": 2001, "access_hash": "8001", "first_name": "Ｆｕｌｌ＠Ｗｉｄｔｈ"},
        {"id": 2002, "access_hash": "8002", "first_name": "Ólafur", "username": "oli"},
    ],
    "channels": [
        {"id": 4000, "access_hash": "9000", "title": "Café Crème", "username": "creme",
         "broadcast": True},
    ],
    "dialogs": [
        {"peer": "channel:4000", "folder_id": 1, "pinned": True},
        {"peer": "user:2000"}, {"peer": "user:2001"}, {"peer": "user:2002"},
    ],
    "messages": {
        "channel:4000": [{"id": 1, "date": 1699990000, "text": "news"}],
        "user:2000": [{"id": 1, "date": 1699990001, "text": "a"}],
        "user:2001": [{"id": 2, "date": 1699990002, "text": "b"}],
        "user:2002": [{"id": 3, "date": 1699990003, "text": "c"}],
    },
}
GENERATED = 60
KINDS = ("user", "chat", "channel", "channel")


def generated_main_list():
    """Typed IDs of the generated dialogs outside the archive."""
    return {f"{KINDS[i % 4]}:{100000 + i}" for i in range(GENERATED) if i % 25 != 24}


def marked_id(typed_id):
    kind, number = typed_id.split(":")
    return {"user": int(number), "chat": -int(number)}.get(kind, -(1000000000000 + int(number)))


def cursor_payload(token):
    body = token.split(".", 1)[1]
    return json.loads(base64.urlsafe_b64decode(body + "=" * (-len(body) % 4)))


def token_of(payload):
    body = base64.urlsafe_b64encode(json.dumps(payload, separators=(",", ":")).encode())
    return "chats." + body.decode().rstrip("=")


class ChatsWithoutTelegram(VintorakTestCase):
    """The request is checked before credentials are read or anything is connected."""

    def test_arguments_come_before_the_connection(self):
        data_dir = os.path.join(self.cwd, "data")
        cases = [
            (["--cursor", "messages.e30"], "Wrong continuation or asset token type"),
            (["-q", "x" * 513], "Chat query must be at most 512 bytes"),
            (["-q", "x"], "Set TELEGRAM_API_ID and TELEGRAM_API_HASH in the environment or .env, "
                          "then run `vintorak login`"),
        ]
        for args, message in cases:
            with self.subTest(args=args[0]):
                run = self.run_vintorak("--data-dir", data_dir, "chats", *args)
                self.assertEqual(run.status, 1)
                self.assertErrorObject(run, "operation_failed", message)
        self.assertFalse(os.path.exists(data_dir))


class ChatsAgainstTheFakeDc(FakeDcTestCase):
    def start(self, **account):
        """Ada's account with `account`'s chats."""
        self.dc, self.data_dir = self.start_fake_dc(load_account("ada", **account))

    def chats(self, *args):
        return self.run_with_data(self.data_dir, "chats", *args)

    def page(self, *args):
        run = self.chats(*args)
        self.assertEqual(run.status, 0, run.out + run.err)
        return run.json()

    def walk(self, *args):
        """Every page of one walk, each from a process of its own."""
        pages = [self.page(*args)]
        while pages[-1]["next_cursor"] is not None:
            self.assertFalse(pages[-1]["complete"])
            pages.append(self.page(*args, "--cursor", pages[-1]["next_cursor"]))
            self.assertLess(len(pages), 500, "the walk does not end")
        self.assertTrue(pages[-1]["complete"])
        return pages

    def listed(self, pages):
        return [chat["id"] for page in pages for chat in page["chats"]]

    def start_mixed_account(self):
        self.start(**OWN_CHATS, generate={"dialogs": GENERATED})

    def test_walks_of_every_page_size_list_each_dialog_once_pinned_first(self):
        self.start_mixed_account()
        walks = {limit: self.listed(self.walk("--limit", str(limit))) for limit in (1, 7, 200)}
        expected = generated_main_list() | {"channel:4000", "user:2000", "user:2001", "user:2002"}
        for limit, ids in walks.items():
            with self.subTest(limit=limit):
                self.assertEqual(len(ids), len(set(ids)), "a dialog was listed twice")
                self.assertEqual(set(ids), expected)
                self.assertEqual(ids, walks[200])
        # Pinned first: the main list's three, then the archive's.
        self.assertEqual(walks[200][:4], ["user:100000", "chat:100001", "channel:100002",
                                          "channel:4000"])
        # A page of 200 is a single page from a single process.
        self.assertEqual(len(self.walk("--limit", "200")), 1)

    def test_walks_list_each_chat_once_wherever_the_archive_row_stands_and_however_counted(self):
        # One pinned chat, five in the main list newest first, and the archive's own row
        # (unpinned) standing where its newest chat's message places it.
        main_list = [f"user:{2001 + i}" for i in range(5)]
        users = [{"id": 2000 + i, "access_hash": str(8000 + i), "first_name": f"U{i}"}
                 for i in range(6)]
        messages = {chat: [{"id": 10 + i, "date": 1700000500 - 100 * i, "text": "x"}]
                    for i, chat in enumerate(main_list)}
        messages["user:2000"] = [{"id": 1, "date": 1690000000, "text": "pinned"}]
        messages["channel:4000"] = [{"id": 1, "date": 1600000000, "text": "archived"}]
        account = {
            "users": users,
            "channels": [{"id": 4000, "access_hash": "9000", "title": "Old", "broadcast": True}],
            "dialogs": [{"peer": "user:2000", "pinned": True}, {"folder_entry": 1},
                        {"peer": "channel:4000", "folder_id": 1},
                        *({"peer": chat} for chat in main_list)],
            "messages": messages,
        }
        # The archive's chat gets newer messages: its row moves from last to the middle to first.
        places = [("last", None), ("middle", 1700000250), ("first", 1700000900)]
        for in_limit in (True, False):
            self.dc, self.data_dir = self.start_fake_dc(
                load_account("ada", folder_rows_in_limit=in_limit, **account),
                name=f"in_limit_{in_limit}")
            for place, date in places:
                if date is not None:
                    self.dc.command({"add_messages": {"peer": "channel:4000",
                                                      "messages": [{"date": date}]}})
                for limit in (1, 2, 5):
                    with self.subTest(in_limit=in_limit, place=place, limit=limit):
                        self.assertEqual(self.listed(self.walk("-l", str(limit))),
                                         ["user:2000", *main_list])

    def test_plain_pages_ask_telegram_only_for_what_they_lack(self):
        self.start(generate={"dialogs": GENERATED})
        page = self.page("-l", "30")
        self.assertEqual(len(page["chats"]), 30)
        self.assertEqual(page["scanned"], 30)
        self.assertEqual([r["params"]["folderId"] for r in self.dc.requests()
                          if r["method"] == "messages.getPinnedDialogs"], [0, 1])
        dialogs = [r["params"] for r in self.dc.requests() if r["method"] == "messages.getDialogs"]
        self.assertEqual(len(dialogs), 1)
        self.assertEqual(dialogs[0]["limit"], 27)
        self.assertTrue(dialogs[0]["excludePinned"])
        self.assertNotIn("folderId", dialogs[0])

    def test_limit_one_keeps_the_second_pinned_chat_pending(self):
        self.start(generate={"dialogs": GENERATED})
        page = self.page("-l", "1")
        self.assertEqual(self.listed([page]), ["user:100000"])
        payload = cursor_payload(page["next_cursor"])
        self.assertEqual([chat["id"] for chat in payload["pending"]],
                         ["chat:100001", "channel:100002"])
        self.assertEqual(payload["offset"]["pinned_ids"],
                         ["user:100000", "chat:100001", "channel:100002"])
        self.assertEqual(self.dc.methods().count("messages.getDialogs"), 0)

    def test_search_by_name_and_username_in_unicode(self):
        self.start_mixed_account()
        cases = [
            ("зувра", ["user:2000"]),
            ("КЛЮЧ", ["user:2000"]),
            ("@zuvra", ["user:2000"]),
            ("café", ["channel:4000"]),
            ("CAFÉ CRÈME", ["channel:4000"]),
            ("ólaf", ["user:2002"]),
            ("ＦＵＬＬ＠", ["user:2001"]),
            # A full-width at sign is no at sign: nothing is taken off the query.
            ("＠zuvra", []),
            ("  @@Oli ", ["user:2002"]),
        ]
        for query, expected in cases:
            with self.subTest(query=query):
                self.assertEqual(self.listed(self.walk("--query", query)), expected)

    def test_search_without_matches_pages_by_a_thousand_inspected_dialogs(self):
        self.start(generate={"dialogs": 2100})
        pages = self.walk("-q", "no such chat", "-l", "5")
        self.assertEqual(self.listed(pages), [])
        scanned = [page["scanned"] for page in pages]
        self.assertEqual(scanned, [1000, 1000, 16])  # 2100 dialogs, 84 of them archived
        self.assertIsNone(pages[-1]["next_cursor"])
        # Searches always take pages of 100.
        limits = {r["params"]["limit"] for r in self.dc.requests()
                  if r["method"] == "messages.getDialogs"}
        self.assertEqual(limits, {100})

    def test_cursor_continues_in_another_process(self):
        self.start(generate={"dialogs": GENERATED})
        first = self.page("-l", "5")
        second = self.page("-l", "5", "--cursor", first["next_cursor"])
        self.assertEqual(self.listed([first, second]), self.listed([self.page("-l", "10")]))

    def test_refused_cursors_fail_before_any_connection(self):
        self.start(generate={"dialogs": GENERATED})
        cursor = self.page("-q", "user", "-l", "2")["next_cursor"]
        payload = cursor_payload(cursor)
        small_chat = {"id": "user:1", "name": "", "username": None, "kind": "user",
                      "unread_count": None}
        logged = self.log_lines()
        cases = [
            (["-q", "group", "--cursor", cursor], "Chat cursor does not match this query"),
            (["--cursor", cursor], "Chat cursor does not match this query"),
            (["-q", "user", "--cursor", "messages." + cursor.split(".", 1)[1]],
             "Wrong continuation or asset token type"),
            (["-q", "user", "--cursor", cursor + "!"],
             "Invalid continuation or asset token encoding"),
            (["-q", "user", "--cursor", token_of({**payload, "pending": [small_chat] * 1001})],
             "Invalid chat cursor"),
            (["-q", "user", "--cursor",
              token_of({**payload, "offset": {**payload["offset"], "chat": "somebody"}})],
             "Invalid dialog cursor peer"),
        ]
        for args, message in cases:
            with self.subTest(args=args[:2]):
                run = self.chats(*args)
                self.assertEqual(run.status, 1)
                error = self.assertErrorObject(run, "operation_failed")["error"]["message"]
                self.assertTrue(error.startswith(message), error)
        self.assertEqual(self.log_lines(), logged, "a refused cursor reached Telegram")
        # The same query, spelled differently, is the same walk.
        self.assertEqual(self.chats("-q", " @USER", "--cursor", cursor).status, 0)

    def test_telegram_answers_that_end_the_call(self):
        self.start(generate={"dialogs": GENERATED})
        cursor = self.page("-l", "3")["next_cursor"]
        offset = cursor_payload(self.page("-l", "5")["next_cursor"])["offset"]
        # The page holds just the dialog the offset already stands on.
        kind, number = offset["chat"].split(":")
        peer = {"_": "peer" + kind.capitalize(), kind + "Id": int(number)}
        last = {"_": "dialog", "peer": peer, "topMessage": offset["message"]}
        top = {"_": "message", "id": offset["message"], "date": offset["date"], "peerId": peer}
        record = {"_": kind, "id": int(number), "accessHash": offset["access_hash"]}
        users, chats = ([record], []) if kind == "user" else ([], [record])
        cases = [
            ({"_": "messages.dialogsNotModified", "count": 0},
             "Telegram returned an unexpected dialog cache response"),
            ({"_": "messages.dialogsSlice", "count": 60, "dialogs": [last], "messages": [top],
              "chats": chats, "users": users},
             "Telegram dialog pagination made no progress; retry without cursor"),
            ({"_": "messages.dialogsSlice", "count": 60, "users": [], "chats": [], "messages": [],
              "dialogs": [{"_": "dialog", "peer": {"_": "peerUser", "userId": 777}}]},
             "Telegram omitted peer information for user:777"),
            ({"_": "messages.dialogs", "chats": [], "messages": [],
              "users": [{"_": "user", "id": 777, "min": True, "firstName": "Min"}],
              "dialogs": [{"_": "dialog", "peer": {"_": "peerUser", "userId": 777}}]},
             "Telegram omitted chat access information"),
        ]
        for answer, message in cases:
            with self.subTest(message=message):
                self.dc.command({"inject": {"method": "messages.getDialogs", "result": answer}})
                run = self.chats("-l", "1", "--cursor", self.resume_at(cursor, offset))
                self.assertEqual(run.status, 1)
                self.assertErrorObject(run, "operation_failed", message)
        # The cursor stays good for a retry.
        self.assertEqual(self.chats("-l", "1", "--cursor", cursor).status, 0)

    def resume_at(self, cursor, offset):
        """`cursor` with nothing pending, continuing the main list from `offset`."""
        return token_of({**cursor_payload(cursor), "pending": [], "offset": offset})

    def log_lines(self):
        with open(self.dc.log_path, encoding="utf-8") as f:
            return sum(1 for _ in f)

    def test_empty_account(self):
        self.start()
        run = self.chats()
        self.assertEqual(run.status, 0, run.err)
        self.assertEqual(
            run.out, '{"chats":[],"complete":true,"next_cursor":null,"scanned":0,"schema_version":1}\n')

    def test_pretty_page_and_the_peer_cache_it_fills(self):
        self.start_mixed_account()
        run = self.chats("--pretty", "-l", "200")
        self.assertEqual(run.status, 0, run.err)
        page = run.json()
        self.assertEqual(run.out, json.dumps(page, indent=2, ensure_ascii=False) + "\n")
        self.assertEqual(page["chats"][3], {"id": "channel:4000", "kind": "channel",
                                            "name": "Café Crème", "unread_count": 0,
                                            "username": "creme"})
        db = sqlite3.connect(os.path.join(self.data_dir, "telegram.session"))
        try:
            rows = {peer_id: (hash_, subtype)
                    for peer_id, hash_, subtype in db.execute("SELECT * FROM peer_info")}
        finally:
            db.close()
        hashes = {peer["peer_id"]: int(peer["hash"]) for peer in self.dc.ready["peers"]}
        for chat in page["chats"]:
            with self.subTest(chat=chat["id"]):
                self.assertEqual(rows[marked_id(chat["id"])][0], hashes[marked_id(chat["id"])])
        self.assertEqual(rows[-1000000004000], (9000, 8))  # a broadcast channel
        self.assertEqual(rows[-100001], (0, None))  # a basic group


if __name__ == "__main__":
    unittest.main()
