"""`vintorak media` against the fake data center: downloads byte for byte, the cache and its
refusals, size limits, and failures that must leave no file behind."""

import base64
import hashlib
import json
import os
import signal
import stat
import subprocess
import time
import unittest

from fake_dc import load_account
from test_budget import remaining
from vintorak_run import API_ENV, BINARY, FakeDcTestCase, VintorakTestCase

CHUNK = 524288

# Bob's chat holds one message of each case; the IDs are the messages'.
(PHOTO, DOCUMENT, EXACT_CHUNK, CHUNK_AND_ONE, UNANNOUNCED, TEXT, GEO, LARGE,
 OVER_DEFAULT, OVER_ANNOUNCED) = range(1, 11)
BOB_MESSAGES = [
    {"id": PHOTO, "date": 1700000001, "media": {"photo": {
        "id": "5000", "access_hash": "51", "file_reference": {"hex": "0a0b"}, "dc": 2,
        "sizes": [{"type": "i", "kind": "stripped"},
                  {"type": "m", "w": 320, "h": 240, "size": 20000},
                  {"type": "y", "kind": "progressive", "w": 1280, "h": 960, "size": 900000}]}}},
    # On DC 4, with a name that would climb out of the cache were it ever used in a path.
    {"id": DOCUMENT, "date": 1700000002, "media": {"document": {
        "id": "6000", "access_hash": "61", "file_reference": {"hex": "0102"}, "dc": 4,
        "mime_type": "application/pdf", "file_name": "../../escape/../re/port.pdf",
        "size": 1300000}}},
    {"id": EXACT_CHUNK, "date": 1700000003, "media": {"document": {
        "id": "6001", "access_hash": "62", "size": CHUNK}}},
    {"id": CHUNK_AND_ONE, "date": 1700000004, "media": {"document": {
        "id": "6002", "access_hash": "63", "mime_type": "video/mp4", "size": CHUNK + 1}}},
    # Telegram announces no size (a negative one): only the bytes received count.
    {"id": UNANNOUNCED, "date": 1700000005, "media": {"document": {
        "id": "6003", "access_hash": "64", "mime_type": "audio/ogg", "size": -1,
        "content": {"size": 1300000, "seed": 7}}}},
    {"id": TEXT, "date": 1700000006, "text": "no media here"},
    {"id": GEO, "date": 1700000007, "media": {
        "_": "messageMediaGeo", "geo": {"_": "geoPoint", "long": 1.5, "lat": 2.5}}},
    {"id": LARGE, "date": 1700000008, "media": {"document": {
        "id": "6004", "access_hash": "65", "mime_type": "video/mp4", "size": 2000000}}},
    # Announced one byte over the default limit; what is served is never asked for.
    {"id": OVER_DEFAULT, "date": 1700000009, "media": {"document": {
        "id": "6005", "access_hash": "66", "mime_type": "video/mp4", "size": 104857601,
        "content": {"size": 1000, "seed": 3}}}},
    # Announced smaller than what is served, all of it in one short chunk.
    {"id": OVER_ANNOUNCED, "date": 1700000010, "media": {"document": {
        "id": "6006", "access_hash": "67", "mime_type": "video/mp4", "size": 1000,
        "content": {"size": 1500, "seed": 5}}}},
]
CHANNEL_PHOTO = 1
ACCOUNT = {
    "users": [{"id": 2000, "access_hash": "8002", "first_name": "Bob"},
              {"id": 2001, "access_hash": "8003", "first_name": "Carol"}],
    "channels": [{"id": 4000, "access_hash": "9004", "title": "News", "broadcast": True}],
    "dialogs": [{"peer": "user:2000"}, {"peer": "user:2001"}, {"peer": "channel:4000"}],
    "messages": {
        "user:2000": BOB_MESSAGES,
        "user:2001": [{"id": 20, "date": 1700000020, "text": "hi"}],
        "channel:4000": [{"id": CHANNEL_PHOTO, "date": 1700000030, "media": {"photo": {
            "id": "5001", "access_hash": "52", "sizes": [{"type": "x", "size": 50000}]}}}],
    },
}

# The media IDs of Bob's messages, as read would put them into asset tokens.
MEDIA_IDS = {PHOTO: 5000, DOCUMENT: 6000, EXACT_CHUNK: 6001, CHUNK_AND_ONE: 6002,
             UNANNOUNCED: 6003, LARGE: 6004, OVER_DEFAULT: 6005, OVER_ANNOUNCED: 6006}


def asset_token(chat, message, media):
    """The asset token of one message's photo or document, written as the program writes it."""
    payload = json.dumps({"v": 1, "chat": chat, "message": message, "media": media},
                         separators=(",", ":"))
    return "asset." + base64.urlsafe_b64encode(payload.encode()).decode().rstrip("=")


def bob_asset(message):
    return asset_token("user:2000", message, MEDIA_IDS[message])


def cache_name(token, extension):
    return hashlib.sha256(token.encode()).hexdigest() + "." + extension


def sha256_of(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class MediaWithoutTelegram(VintorakTestCase):
    """The token and the limit are checked before credentials are read or anything connects."""

    def test_arguments_come_before_the_connection(self):
        data_dir = os.path.join(self.cwd, "data")
        cases = [
            ([asset_token("user:2000", 0, 1)], 1, "Invalid asset message ID"),
            (["chats.e30"], 1, "Wrong continuation or asset token type"),
            ([bob_asset(PHOTO)], 1, "Set TELEGRAM_API_ID and TELEGRAM_API_HASH in the "
                                    "environment or .env, then run `vintorak login`"),
            ([bob_asset(PHOTO), "--max-bytes", "0"], 2, None),
            ([bob_asset(PHOTO), "--max-bytes", "2147483649"], 2, None),
        ]
        for args, status, message in cases:
            with self.subTest(args=args[1:] or args[0][:8]):
                run = self.run_vintorak("--data-dir", data_dir, "media", *args)
                self.assertEqual(run.status, status, run.out + run.err)
                code = "operation_failed" if status == 1 else "invalid_arguments"
                self.assertErrorObject(run, code, message)
        self.assertFalse(os.path.exists(data_dir))


class MediaAgainstTheFakeDc(FakeDcTestCase):
    def setUp(self):
        super().setUp()
        # Keys for every DC, none but home signed in: DC 4 gets the authorization copied.
        self.dc, self.data_dir = self.start_fake_dc(load_account("ada", **ACCOUNT),
                                                    seed=("--keys", "all"))
        self.cache = os.path.join(self.data_dir, "media")

    def media(self, token, *args):
        return self.run_with_data(self.data_dir, "media", token, *args)

    def download(self, token, *args):
        run = self.media(token, *args)
        self.assertEqual(run.status, 0, run.out + run.err)
        return run.json()

    def refused(self, token, message, *args):
        run = self.media(token, *args)
        self.assertEqual(run.status, 1, run.out + run.err)
        self.assertErrorObject(run, "operation_failed", message)

    def served(self, location):
        """The SHA-256 and size of what the fake data center serves at `location`."""
        entry = next(f for f in self.dc.ready["files"] if f["location"] == location)
        return entry["sha256"], entry["size"]

    def chunk_requests(self):
        return [entry for entry in self.dc.requests() if entry["method"] == "upload.getFile"]

    def cache_entries(self):
        return sorted(os.listdir(self.cache)) if os.path.isdir(self.cache) else []

    def test_photo_and_document_arrive_byte_for_byte_under_their_token_digest(self):
        cases = [
            (bob_asset(PHOTO), "photo:5000:y", "image/jpeg", "jpg", 2),
            (bob_asset(DOCUMENT), "document:6000", "application/pdf", "pdf", 4),
            (asset_token("channel:4000", CHANNEL_PHOTO, 5001), "photo:5001:x", "image/jpeg",
             "jpg", 2),
        ]
        for token, location, mime_type, extension, file_dc in cases:
            with self.subTest(location=location):
                before = len(self.chunk_requests())
                result = self.download(token)
                digest, size = self.served(location)
                path = os.path.join(self.cache, cache_name(token, extension))
                self.assertEqual(result, {
                    "schema_version": 1, "asset_id": token, "path": path,
                    "mime_type": mime_type, "size_bytes": size, "cached": False})
                self.assertEqual(sha256_of(path), digest)
                chunks = self.chunk_requests()[before:]
                self.assertEqual([c["params"]["offset"] for c in chunks],
                                 [k * CHUNK for k in range((size + CHUNK - 1) // CHUNK)])
                for chunk in chunks:
                    self.assertEqual(chunk["dc"], file_dc)
                    self.assertEqual(chunk["params"]["limit"], CHUNK)
                    self.assertFalse(chunk["params"].get("precise", False))
                    self.assertFalse(chunk["params"].get("cdnSupported", False))
        # The file on DC 4 was reached with the home authorization copied there.
        self.assertEqual([e["dc"] for e in self.dc.requests()
                          if e["method"] == "auth.importAuthorization"], [4])
        # Nothing of Telegram's file name reached the file system.
        for _, directories, files in os.walk(self.cwd):
            self.assertFalse({"escape", "re", "port.pdf"} & set(directories + files))
        self.assertEqual(len(self.cache_entries()), 3)

    def test_assets_that_read_reports_download_as_announced(self):
        run = self.run_with_data(self.data_dir, "read", "user:2000", "--count", "20")
        self.assertEqual(run.status, 0, run.out + run.err)
        assets = {message["id"]: message["media"][0] for message in run.json()["messages"]
                  if message["media"]}
        self.assertEqual(sorted(assets), sorted(MEDIA_IDS))
        for message in (PHOTO, DOCUMENT):
            with self.subTest(message=message):
                asset = assets[message]
                self.assertEqual(asset["asset_id"], bob_asset(message))
                result = self.download(asset["asset_id"])
                self.assertEqual(result["size_bytes"], asset["size_bytes"])
                self.assertEqual(result["mime_type"], asset["mime_type"])
                self.assertEqual(os.path.getsize(result["path"]), asset["size_bytes"])

    def test_second_call_answers_from_the_cache_after_looking_the_message_up(self):
        token = bob_asset(DOCUMENT)
        first = self.download(token)
        before = self.dc.methods()
        second = self.download(token)
        self.assertEqual(second, {**first, "cached": True})
        since = self.dc.methods()[len(before):]
        self.assertNotIn("upload.getFile", since)
        self.assertIn("messages.getMessages", since)
        # Without an announced size only the cached file's own size meets the limit.
        unannounced = bob_asset(UNANNOUNCED)
        self.download(unannounced)
        self.refused(unannounced, "Cached asset exceeds max_bytes=1299999",
                     "--max-bytes", "1299999")
        self.assertTrue(self.download(unannounced, "--max-bytes", "1300000")["cached"])

    def test_cache_modes_are_private(self):
        result = self.download(bob_asset(EXACT_CHUNK))
        self.assertEqual(stat.S_IMODE(os.stat(self.cache).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(result["path"]).st_mode), 0o600)

    def test_chunk_counts_at_the_chunk_boundary(self):
        for message, size, requests in ((EXACT_CHUNK, CHUNK, 1), (CHUNK_AND_ONE, CHUNK + 1, 2)):
            with self.subTest(size=size):
                before = len(self.chunk_requests())
                result = self.download(bob_asset(message))
                self.assertEqual(result["size_bytes"], size)
                self.assertEqual(os.path.getsize(result["path"]), size)
                self.assertEqual(len(self.chunk_requests()) - before, requests)
        self.assertTrue(self.download(bob_asset(EXACT_CHUNK))["path"].endswith(".bin"))

    def test_limits_before_and_during_the_download(self):
        # Announced too large: refused before anything is asked for or written, under the
        # default limit as under a given one.
        self.refused(bob_asset(OVER_DEFAULT),
                     "Media is 104857601 bytes, larger than max_bytes=104857600")
        self.refused(bob_asset(LARGE), "Media is 2000000 bytes, larger than max_bytes=1999999",
                     "--max-bytes", "1999999")
        self.assertFalse(os.path.exists(self.cache))
        self.assertEqual(self.chunk_requests(), [])
        # No size announced: the chunk that crosses the limit ends the download.
        self.refused(bob_asset(UNANNOUNCED), "Media exceeds max_bytes=600000; partial download "
                     "removed", "--max-bytes", "600000")
        self.assertEqual(len(self.chunk_requests()), 2)
        self.assertEqual(self.cache_entries(), [])
        # Without a limit it is read to its short last chunk.
        result = self.download(bob_asset(UNANNOUNCED))
        self.assertEqual(result["size_bytes"], 1300000)
        self.assertEqual(sha256_of(result["path"]), self.served("document:6003")[0])

    def test_failed_downloads_leave_no_file(self):
        partial_offset = {"offset": CHUNK}
        cases = [
            ("short chunk", DOCUMENT, {"cut_chunk": 1000, "match": partial_offset},
             "Incomplete download: expected 1300000 bytes, received 525288"),
            # More bytes than announced, in chunks no longer than asked, are not the file either.
            ("more than announced", OVER_ANNOUNCED, None,
             "Incomplete download: expected 1000 bytes, received 1500"),
            ("longer chunk", DOCUMENT, {"extend_chunk": 16, "match": partial_offset},
             "Telegram sent a file chunk longer than requested"),
            ("CDN redirect", DOCUMENT, {"result": {"_": "upload.fileCdnRedirect", "dc_id": 203,
                                                   "file_token": {"hex": "01"}}},
             "Telegram redirected the download to a CDN, which this client does not use"),
            # Last: every later attempt at this chunk is dropped as well, so the library's
            # resends on new connections give up.
            ("dropped connection", DOCUMENT, {"drop": True, "match": partial_offset,
                                              "times": None},
             "Connection to Telegram lost: End of file"),
        ]
        for name, message_id, rule, message in cases:
            with self.subTest(name):
                if rule:
                    self.dc.command({"inject": {"method": "upload.getFile", **rule}})
                run = self.media(bob_asset(message_id))
                self.assertEqual(run.status, 1, run.out + run.err)
                self.assertErrorObject(run, "operation_failed", message)
                self.assertEqual(self.cache_entries(), [])

    def test_ending_signals_remove_the_partial_file_and_end_the_program_as_they_would(self):
        token = bob_asset(DOCUMENT)
        partial = cache_name(token, "pdf") + ".part"
        cases = [(ending.name, (), [ending]) for ending in
                 (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT)]
        # A signal the program was started to ignore (as under nohup) stays ignored.
        cases.append(("SIGHUP ignored", (signal.SIGHUP,), [signal.SIGHUP, signal.SIGTERM]))
        for name, ignored, sent in cases:
            with self.subTest(name):
                # The second chunk is never answered: the download waits with its first written.
                self.dc.command({"inject": {"method": "upload.getFile", "match": {"offset": CHUNK},
                                            "no_answer": True}})
                asked = len(self.chunk_requests())
                process = subprocess.Popen(
                    [BINARY, "--data-dir", self.data_dir, "media", token], cwd=self.cwd,
                    env=self.env(**API_ENV), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE,
                    preexec_fn=lambda ignored=ignored: [signal.signal(s, signal.SIG_IGN)
                                                        for s in ignored])
                self.addCleanup(process.kill)
                self.wait_until(lambda: CHUNK in [c["params"]["offset"]
                                                  for c in self.chunk_requests()[asked:]]
                                and partial in self.cache_entries())
                for ending in sent:
                    process.send_signal(ending)
                out, err = process.communicate(timeout=remaining("the end of media"))
                self.assertEqual(process.returncode, -sent[-1], err)
                self.assertEqual((out, err), (b"", b""))
                self.assertEqual(self.cache_entries(), [])

    def wait_until(self, condition):
        """Polls `condition` until it holds or the test's budget runs out."""
        while not condition():
            remaining("the condition")
            time.sleep(0.05)

    def test_stale_partial_file_is_replaced(self):
        token = bob_asset(DOCUMENT)
        os.makedirs(self.cache, mode=0o700)
        partial = os.path.join(self.cache, cache_name(token, "pdf") + ".part")
        with open(partial, "wb") as f:
            f.write(b"left by a crash" * 1000)
        result = self.download(token)
        self.assertEqual(sha256_of(result["path"]), self.served("document:6000")[0])
        self.assertEqual(self.cache_entries(), [cache_name(token, "pdf")])

    def test_stale_partial_path_that_cannot_be_removed_is_named(self):
        token = bob_asset(DOCUMENT)
        partial = os.path.join(self.cache, cache_name(token, "pdf") + ".part")
        os.makedirs(partial)
        self.refused(token, f"Cannot remove stale partial file {partial}: Is a directory")
        self.assertEqual(self.chunk_requests(), [])
        self.assertEqual(self.cache_entries(), [cache_name(token, "pdf") + ".part"])

    def test_cache_path_that_is_no_regular_file_is_refused(self):
        token = bob_asset(EXACT_CHUNK)
        path = os.path.join(self.cache, cache_name(token, "bin"))
        outside = os.path.join(self.cwd, "outside")
        with open(outside, "wb") as f:
            f.write(b"not yours")
        os.makedirs(self.cache, mode=0o700)
        for kind, make in (("directory", lambda: os.mkdir(path)),
                           ("symbolic link", lambda: os.symlink(outside, path))):
            with self.subTest(kind):
                make()
                self.refused(token, "Cached asset is not a regular file")
                self.assertEqual(self.chunk_requests(), [])
                (os.rmdir if kind == "directory" else os.unlink)(path)
        with open(outside, "rb") as f:
            self.assertEqual(f.read(), b"not yours")

    def test_messages_that_no_longer_hold_the_asset_are_refused(self):
        cases = [
            (asset_token("user:2000", 99, 6000), "Asset message was deleted or is no longer "
                                                 "accessible"),
            (asset_token("user:2001", DOCUMENT, 6000), "Asset message does not belong to this "
                                                       "chat"),
            (asset_token("user:2000", TEXT, 6000), "Message no longer contains media"),
            (asset_token("user:2000", GEO, 6000), "This media is not downloadable"),
            (asset_token("user:2000", DOCUMENT, 6001), "Message media changed; read the chat "
                                                       "again for its new asset_id"),
        ]
        for token, message in cases:
            with self.subTest(message):
                self.refused(token, message)
        self.assertEqual(self.chunk_requests(), [])

    def test_cached_asset_whose_media_changed_is_refused(self):
        token = bob_asset(EXACT_CHUNK)
        self.download(token)
        self.dc.command({"add_messages": {"peer": "user:2000", "messages": [
            {"id": EXACT_CHUNK, "date": 1700000003, "media": {"document": {
                "id": "6010", "access_hash": "66", "size": 100}}}]}})
        self.refused(token, "Message media changed; read the chat again for its new asset_id")


if __name__ == "__main__":
    unittest.main()
