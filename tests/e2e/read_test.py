"""`vintorak read` against the fake data center: counts, windows, unread snapshots and paging
across processes, the read receipt of every page, and the refusals."""

import base64
import datetime
import json
import os
import time
import unittest

from fake_dc import load_account
from vintorak_run import FakeDcTestCase, VintorakTestCase

BOB = {"id": 2000, "access_hash": "8000", "first_name": "Bob", "username": "bob"}
NEWS = {"id": 4000, "access_hash": "9000", "title": "News", "broadcast": True}
FORUM = {"id": 4001, "access_hash": "9001", "title": "Forum", "megagroup": True, "forum": True}
# Bob's chat with nothing read yet.
UNREAD_BOB = [{"peer": "user:2000", "read_inbox_max_id": 0}]
BASE = 1700000000
TOPICS = ("Reading forums, monoforums and topic bots is not supported yet: topic-specific read "
          "receipts are required")


def history(ids, date=lambda i: BASE + 60 * i, **fields):
    """Incoming messages with these IDs, each dated by `date(id)`."""
    return [{"id": i, "date": date(i), "text": f"message {i}", **fields} for i in ids]


def rfc3339(seconds, offset_hours=0):
    zone = datetime.timezone(datetime.timedelta(hours=offset_hours))
    return datetime.datetime.fromtimestamp(seconds, zone).isoformat()


def payload_of(token):
    kind, body = token.split(".", 1)
    return kind, json.loads(base64.urlsafe_b64decode(body + "=" * (-len(body) % 4)))


def token_of(kind, payload):
    body = base64.urlsafe_b64encode(json.dumps(payload, separators=(",", ":"),
                                               ensure_ascii=False).encode())
    return kind + "." + body.decode().rstrip("=")


def ids(pages):
    return [message["id"] for page in pages for message in page["messages"]]


class ReadWithoutTelegram(VintorakTestCase):
    """The request is checked before credentials are read or the data directory is made."""

    def test_arguments_come_before_the_credentials(self):
        data_dir = os.path.join(self.cwd, "data")
        cases = [
            (["  "], "Chat must contain 1..512 bytes"),
            (["user:1", "--until", "2024-01-01", "--since", "2024-01-01"],
             "since must be before until"),
            (["user:1", "--cursor", "messages.e30"],
             "Invalid continuation or asset token data: "),
            (["user:1"], "Set TELEGRAM_API_ID and TELEGRAM_API_HASH in the environment or .env, "
                         "then run `vintorak login`"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.run_vintorak("--data-dir", data_dir, "read", *args)
                self.assertEqual(run.status, 1)
                error = self.assertErrorObject(run, "operation_failed")["error"]["message"]
                self.assertTrue(error.startswith(message), error)
        self.assertFalse(os.path.exists(data_dir))


class ReadAgainstTheFakeDc(FakeDcTestCase):
    def start(self, messages, dialogs=None, **account):
        """Ada's account with Bob's chat (and any other peers of `account`) holding `messages`,
        keyed by typed chat ID."""
        users = account.pop("users", [BOB])
        dialogs = dialogs or [{"peer": peer} for peer in messages]
        self.dc, self.data_dir = self.start_fake_dc(
            load_account("ada", users=users, dialogs=dialogs, messages=messages, **account))

    def read(self, *args):
        return self.run_with_data(self.data_dir, "read", *args)

    def page(self, *args):
        run = self.read(*args)
        self.assertEqual(run.status, 0, run.out + run.err)
        page = run.json()
        self.assertEqual(page["complete"], page["next_cursor"] is None)
        return page

    def walk(self, *args):
        """Every page of one read, each from a process of its own."""
        pages = [self.page(*args)]
        while pages[-1]["next_cursor"] is not None:
            pages.append(self.page(*args, "--cursor", pages[-1]["next_cursor"]))
            self.assertLess(len(pages), 100, "the read does not end")
        return pages

    def receipts(self):
        return [r["params"]["maxId"] for r in self.dc.requests()
                if r["method"] in ("messages.readHistory", "channels.readHistory")]

    def history_requests(self):
        return [r["params"] for r in self.dc.requests() if r["method"] == "messages.getHistory"]

    def assertReceiptPerPage(self, pages):
        """Each non-empty page was receipted through its greatest ID, and only those."""
        expected = [max(ids([page])) for page in pages if page["messages"]]
        self.assertEqual(self.receipts(), expected)
        for page in pages:
            if page["messages"]:
                self.assertEqual(page["read_through_message_id"], max(ids([page])))
            else:
                self.assertNotIn("read_through_message_id", page)

    def test_count_within_one_page_and_across_pages(self):
        self.start({"user:2000": history(range(1, 301))})
        first = self.page("user:2000", "-n", "3")
        self.assertEqual(ids([first]), [300, 299, 298])
        self.assertEqual(first["chat"], {"id": "user:2000", "kind": "user", "name": "Bob",
                                         "unread_count": None, "username": "bob"})
        self.assertEqual(first["since"], "1970-01-01T00:00:00Z")
        self.assertNotIn("unread_snapshot", first)
        self.assertEqual(len(self.history_requests()), 1)
        self.assertEqual(self.history_requests()[0]["limit"], 100)

        pages = self.walk("user:2000", "--count", "230")
        self.assertEqual([len(page["messages"]) for page in pages], [200, 30])
        self.assertEqual(ids(pages), list(range(300, 70, -1)))
        self.assertEqual(payload_of(pages[0]["next_cursor"])[1]["remaining_count"], 30)
        self.assertEqual(pages[1]["until"], pages[0]["until"])
        self.assertReceiptPerPage([first] + pages)

    def test_paging_a_date_window_to_completion_with_a_message_at_each_bound(self):
        self.start({"user:2000": history(range(1, 41), date=lambda i: BASE + 100 * i)})
        since, until = BASE + 100 * 11, BASE + 100 * 30
        args = ("user:2000", "--since", rfc3339(since), "--until", rfc3339(until, 2), "-l", "7")
        pages = self.walk(*args)
        self.assertEqual([len(page["messages"]) for page in pages], [7, 7, 5])
        self.assertEqual(ids(pages), list(range(29, 10, -1)))
        self.assertEqual({page["since"] for page in pages}, {"2023-11-14T22:31:40Z"})
        self.assertEqual({page["until"] for page in pages}, {"2023-11-14T23:03:20Z"})
        self.assertReceiptPerPage(pages)
        # A cursor does not tie the page size: the rest of the first page's read in one go.
        rest = self.page(*args[:-2], "--cursor", pages[0]["next_cursor"])
        self.assertEqual(ids([rest]), list(range(22, 10, -1)))

    def test_days_count_back_from_now(self):
        now = int(time.time())
        dates = {1: now - 10 * 86400, 2: now - 6 * 86400, 3: now - 3600, 4: now + 86400}
        self.start({"user:2000": history(dates, date=dates.get)})
        page = self.page("user:2000", "--days", "7")
        self.assertEqual(ids([page]), [3, 2])  # the message from the future is skipped
        self.assertEqual(ids([self.page("user:2000")]), [3, 2, 1])  # the last 30 days
        self.assertEqual(self.receipts(), [3, 3])

    def test_unread_snapshot_stays_frozen_while_telegram_moves_on(self):
        messages = history(range(1, 11))
        messages[6]["out"] = True  # 7 is outgoing
        self.start({"user:2000": messages},
                   dialogs=[{"peer": "user:2000", "read_inbox_max_id": 4}])
        snapshot = {"read_inbox_max_id": 4, "top_message_id": 10, "unread_count": 5,
                    "unread_mark": False}
        first = self.page("user:2000", "--unread", "-l", "2")
        self.assertEqual(ids([first]), [10, 9])
        self.assertEqual(first["unread_snapshot"], snapshot)
        self.assertEqual(self.history_requests()[0]["offsetId"], 11)
        # New messages arrive; the first receipt already marked everything through 10 read.
        self.dc.command({"add_messages": {"peer": "user:2000",
                                          "messages": history([11, 12])}})
        pages = [first]
        while pages[-1]["next_cursor"]:
            pages.append(self.page("user:2000", "--unread", "-l", "2",
                                   "--cursor", pages[-1]["next_cursor"]))
        self.assertEqual(ids(pages), [10, 9, 8, 6, 5])
        self.assertEqual([page["unread_snapshot"] for page in pages], [snapshot] * 3)
        self.assertReceiptPerPage(pages)
        # A new read sees only what arrived since.
        fresh = self.page("user:2000", "--unread")
        self.assertEqual(ids([fresh]), [12, 11])
        self.assertEqual(fresh["unread_snapshot"]["read_inbox_max_id"], 10)

    def test_an_empty_page_sends_no_receipt(self):
        self.start({"user:2000": history(range(1, 6))})
        nothing_unread = self.page("user:2000", "--unread")
        self.assertEqual(nothing_unread["messages"], [])
        self.assertEqual(nothing_unread["unread_snapshot"]["unread_count"], 0)
        self.assertEqual(self.history_requests(), [])
        empty_window = self.page("user:2000", "--until", "2020-01-01")
        self.assertEqual(empty_window["messages"], [])
        self.assertEqual(len(self.history_requests()), 1)
        self.assertReceiptPerPage([nothing_unread, empty_window])

    def test_a_refused_receipt_fails_the_read(self):
        self.start({"channel:4000": history(range(1, 4))}, users=[], channels=[NEWS],
                   inject=[{"method": "channels.readHistory", "result": False}])
        run = self.read("channel:4000", "-n", "2")
        self.assertEqual(run.status, 1)
        self.assertErrorObject(run, "operation_failed",
                               "Cannot confirm the read receipt for this message page: "
                               "Telegram did not confirm the channel read receipt")
        # Nothing was marked read, so the same request simply works again.
        self.assertEqual(self.page("channel:4000", "-n", "2")["read_through_message_id"], 3)

    def test_a_forum_is_refused_before_any_history(self):
        self.start({"channel:4001": history(range(1, 4))}, users=[], channels=[FORUM])
        run = self.read("channel:4001", "-n", "2")
        self.assertEqual(run.status, 1)
        self.assertErrorObject(run, "operation_failed", TOPICS)
        self.assertIn("messages.getPeerDialogs", self.dc.methods())
        self.assertEqual(self.history_requests(), [])

    def test_argument_errors_come_before_any_connection(self):
        self.start({"user:2000": history(range(1, 6))})
        cursor = self.page_token_without_telegram()
        cases = [
            (["   "], "Chat must contain 1..512 bytes"),
            (["x" * 513], "Chat must contain 1..512 bytes"),
            (["user:2000", "--days", "36501"], "days must be between 1 and 36500"),
            (["user:2000", "--until", "2039-01-01"],
             "Date range must fit Telegram's 1970..2038 timestamp range"),
            (["user:2000", "--since", "2024-01-01T10:00:00"],
             "Expected RFC3339 with timezone, or YYYY-MM-DD in UTC: missing time-zone offset"),
            (["user:2000", "--since", "2024-01-02", "--until", "2024-01-01"],
             "since must be before until"),
            (["user:2000", "--cursor", "chats.e30"], "Wrong continuation or asset token type"),
            (["user:2000", "-n", "5", "--cursor", cursor],
             "Message cursor does not match chat/count/unread/date arguments; reuse the "
             "original arguments"),
            (["user:2000", "--unread", "--cursor", cursor],
             "Message cursor does not match chat/count/unread/date arguments; reuse the "
             "original arguments"),
            (["user:2000", "--cursor", cursor + "="],
             "Invalid continuation or asset token encoding: "),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.read(*args)
                self.assertEqual(run.status, 1, run.out)
                error = self.assertErrorObject(run, "operation_failed")["error"]["message"]
                self.assertTrue(error.startswith(message), error)
        self.assertFalse(os.path.exists(self.dc.log_path) and os.path.getsize(self.dc.log_path),
                         "an argument error reached Telegram")
        # The command line's own checks: status 2.
        for args in (["user:2000", "-n", "0"], ["user:2000", "--days", "7", "--since", "x"]):
            self.assertEqual(self.read(*args).status, 2)

    def page_token_without_telegram(self):
        """A valid continuation of `read user:2000` made by hand."""
        return token_of("messages", {
            "v": 1, "chat_input": "user:2000",
            "chat": {"id": "user:2000", "name": "Bob", "username": "bob", "kind": "user",
                     "unread_count": None},
            "days_arg": None, "since_arg": None, "until_arg": None, "since": 0,
            "until": BASE, "offset_id": 3, "count_arg": None, "remaining_count": None,
            "unread": None})

    def test_deleted_message_placeholders_are_passed_over(self):
        messages = history([1, 2]) + [{"id": 3, "empty": True},
                                      {"id": 0, "empty": True, "sort_id": 3.5}]
        messages += history([4])
        self.start({"user:2000": messages})
        # Inside a window a placeholder neither ends the read nor shows up dated 1970.
        window = self.page("user:2000", "--since", rfc3339(BASE))
        self.assertEqual(ids([window]), [4, 2, 1])
        # By count neither; and the one without an ID does not spoil the receipt.
        counted = self.walk("user:2000", "-n", "3", "-l", "1")
        self.assertEqual(ids(counted), [4, 2, 1])
        self.assertReceiptPerPage([window] + counted)

    def test_a_receipt_applied_but_unanswered_still_confirms_the_page(self):
        self.start({"user:2000": history(range(1, 6))}, dialogs=UNREAD_BOB,
                   inject=[{"method": "messages.readHistory", "apply": True, "drop": True,
                            "times": None}])
        page = self.page("user:2000", "-n", "2")
        self.assertEqual(ids([page]), [5, 4])
        self.assertEqual(page["read_through_message_id"], 5)
        # Telegram's read state was asked once more after the lost answers.
        methods = self.dc.methods()
        self.assertEqual(methods[-1], "messages.getPeerDialogs")
        self.assertGreater(methods.count("messages.readHistory"), 1)

    def test_a_receipt_lost_before_telegram_applied_it_fails_the_read(self):
        self.start({"user:2000": history(range(1, 6))}, dialogs=UNREAD_BOB,
                   inject=[{"method": "messages.readHistory", "drop": True, "times": None}])
        run = self.read("user:2000", "-n", "2")
        self.assertEqual(run.status, 1)
        error = self.assertErrorObject(run, "operation_failed")["error"]["message"]
        self.assertTrue(error.startswith("Cannot confirm the read receipt for this message page: "),
                        error)
        self.assertEqual(self.dc.methods()[-1], "messages.getPeerDialogs")

    def test_a_continued_page_writes_the_chat_id_the_one_way(self):
        document = {"document": {"id": "6000", "access_hash": "61", "mime_type": "application/pdf",
                                 "file_name": "a.pdf", "size": 10}}
        self.start({"user:2000": history(range(1, 4), media=document)})
        first = self.page("user:2000", "-l", "1", "--since", "2023-01-01")
        kind, payload = payload_of(first["next_cursor"])
        payload["chat"]["id"] = "user:0002000"
        second = self.page("user:2000", "-l", "1", "--since", "2023-01-01",
                           "--cursor", token_of(kind, payload))
        self.assertEqual(ids([second]), [2])
        self.assertEqual(second["chat"]["id"], "user:2000")
        asset = payload_of(second["messages"][0]["media"][0]["asset_id"])[1]
        self.assertEqual(asset["chat"], "user:2000")
        self.assertEqual(payload_of(second["next_cursor"])[1]["chat"]["id"], "user:2000")

    def test_a_username_chat_is_continued_and_downloaded_without_a_dialog_walk(self):
        document = {"document": {"id": "6000", "access_hash": "61", "mime_type": "application/pdf",
                                 "file_name": "a.pdf", "size": 10}}
        # Bob is in no peer cache yet: only the username lookup can have brought his access.
        self.start({"user:2000": history(range(1, 4), media=document)}, dialogs=UNREAD_BOB)
        first = self.page("@bob", "--unread", "-l", "1")
        second = self.page("@bob", "--unread", "-l", "1", "--cursor", first["next_cursor"])
        self.assertEqual(ids([first, second]), [3, 2])
        download = self.run_with_data(self.data_dir, "media",
                                      second["messages"][0]["media"][0]["asset_id"])
        self.assertEqual(download.status, 0, download.out + download.err)
        self.assertEqual(download.json()["size_bytes"], 10)
        methods = self.dc.methods()
        self.assertEqual(methods.count("contacts.resolveUsername"), 1)
        self.assertNotIn("messages.getDialogs", methods)
        self.assertNotIn("messages.getPinnedDialogs", methods)

    def test_a_display_name_resolves_on_the_first_page_only(self):
        self.start({"user:2000": history(range(1, 4))})
        first = self.page("Bob", "-l", "2", "-n", "3")
        second = self.page("Bob", "-l", "2", "-n", "3", "--cursor", first["next_cursor"])
        self.assertEqual(ids([first, second]), [3, 2, 1])
        self.assertEqual(payload_of(first["next_cursor"])[1]["chat_input"], "Bob")
        dialog_walks = self.dc.methods().count("messages.getPinnedDialogs")
        self.assertEqual(dialog_walks, 2)  # main list and archive, once


if __name__ == "__main__":
    unittest.main()
