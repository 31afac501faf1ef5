// The decoder against a table of inputs: what one chunk yields from the feed,
// what the 30 ms flush adds, and that splitting the bytes into chunks at any
// point changes nothing.

#include <gtest/gtest.h>

#include <string>

#include "unit/tui/input/input_test_support.h"

namespace tui::input {
namespace {

using namespace testing;
using Clock = Decoder::Clock;

const std::string PASTE_START = ESC + "[200~";
const std::string PASTE_END = ESC + "[201~";

struct Case {
  const char* name;
  std::string bytes;
  Events from_feed;
  Events from_flush;
};

std::vector<Case> cases() {
  return {
      // Single bytes.
      {"printable", "a~ ", {chr('a'), chr('~'), chr(' ')}, {}},
      {"control letters",
       "\x01\x03\x0b\x0c\x15\x17\x1a",
       {ctrl('a'), ctrl('c'), ctrl('k'), ctrl('l'), ctrl('u'), ctrl('w'), ctrl('z')},
       {}},
      {"enter", "\r\n", {key(K::Enter), key(K::Enter)}, {}},
      {"backspace", std::string("\x7f\x08"), {key(K::Backspace), key(K::Backspace)}, {}},
      {"tab", "\t", {key(K::Tab)}, {}},
      {"dropped controls", std::string("\x00\x1c\x1d\x1e\x1fq", 6), {chr('q')}, {}},

      // UTF-8.
      {"two-byte character", "\xc3\xa9", {chr(U'é')}, {}},
      {"three-byte character", "\xe2\x82\xac", {chr(U'€')}, {}},
      {"four-byte character", "\xf0\x9f\x98\x80", {chr(U'😀')}, {}},
      {"lead byte then ASCII",
       "\xc3"
       "A",
       {chr('A')},
       {}},
      {"lone lead byte", "\xc3", {}, {}},
      {"stray continuation and invalid leads",
       "\x80\xc0\xc1\xf5\xff"
       "b",
       {chr('b')},
       {}},
      {"overlong form",
       "\xe0\x80\x80"
       "b",
       {chr('b')},
       {}},
      {"surrogate",
       "\xed\xa0\x80"
       "b",
       {chr('b')},
       {}},
      {"beyond U+10FFFF",
       "\xf4\x90\x80\x80"
       "b",
       {chr('b')},
       {}},
      // A short tail waits for its continuation bytes even when they turn out
      // to be something else, and the flush then drops all of it.
      {"short tail",
       "\xe2"
       "A",
       {},
       {}},

      // ESC on its own and with one byte.
      {"lone ESC", ESC, {}, {key(K::Esc)}},
      {"alt letter", ESC + "x", {alt('x')}, {}},
      {"alt space", ESC + " ", {alt(' ')}, {}},
      {"ESC before a control byte", ESC + "\x01", {key(K::Esc), ctrl('a')}, {}},
      {"ESC before DEL", ESC + "\x7f", {key(K::Esc), key(K::Backspace)}, {}},
      {"two ESCs", ESC + ESC, {key(K::Esc)}, {key(K::Esc)}},
      {"ESC before UTF-8", ESC + "\xc3\xa9", {key(K::Esc), chr(U'é')}, {}},

      // SS3.
      {"SS3 cursor keys",
       ESC + "OA" + ESC + "OB" + ESC + "OC" + ESC + "OD" + ESC + "OF" + ESC + "OH",
       {key(K::Up), key(K::Down), key(K::Right), key(K::Left), key(K::End), key(K::Home)},
       {}},
      {"SS3 unknown", ESC + "OPq", {chr('q')}, {}},
      {"ESC O alone", ESC + "O", {}, {alt('O')}},

      // CSI keys.
      {"CSI cursor keys",
       ESC + "[A" + ESC + "[B" + ESC + "[C" + ESC + "[D" + ESC + "[F" + ESC + "[H",
       {key(K::Up), key(K::Down), key(K::Right), key(K::Left), key(K::End), key(K::Home)},
       {}},
      {"modified cursor key", ESC + "[1;5A", {key(K::Up)}, {}},
      {"home with modifier", ESC + "[1;2H", {key(K::Home)}, {}},
      {"back tab", ESC + "[Z", {key(K::BackTab)}, {}},
      {"tilde keys",
       ESC + "[1~" + ESC + "[7~" + ESC + "[3~" + ESC + "[4~" + ESC + "[8~" + ESC + "[5~" + ESC +
           "[6~",
       {key(K::Home), key(K::Home), key(K::Delete), key(K::End), key(K::End), key(K::PageUp),
        key(K::PageDown)},
       {}},
      {"delete with modifier", ESC + "[3;5~", {key(K::Delete)}, {}},
      {"plus sign", ESC + "[+5~", {key(K::PageUp)}, {}},
      {"leading zero", ESC + "[05~", {key(K::PageUp)}, {}},
      {"unknown tilde number", ESC + "[9~q", {chr('q')}, {}},
      {"too large", ESC + "[70000~q", {chr('q')}, {}},
      {"no number", ESC + "[~q", {chr('q')}, {}},
      {"empty first parameter", ESC + "[;5~q", {chr('q')}, {}},
      {"negative", ESC + "[-5~q", {chr('q')}, {}},
      {"unknown final byte", ESC + "[5xq", {chr('q')}, {}},
      {"stray paste end", PASTE_END + "q", {chr('q')}, {}},
      {"ESC [ alone", ESC + "[", {}, {}},
      {"unfinished CSI", ESC + "[12;3", {}, {}},

      // SGR mouse.
      {"click", ESC + "[<0;10;5M", {click(9, 4)}, {}},
      {"release", ESC + "[<0;10;5mq", {chr('q')}, {}},
      {"click with control", ESC + "[<16;10;5M", {click(9, 4)}, {}},
      {"click with shift and alt", ESC + "[<12;2;3M", {click(1, 2)}, {}},
      {"wheel",
       ESC + "[<64;3;4M" + ESC + "[<64;3;4m" + ESC + "[<65;3;4M" + ESC + "[<65;3;4m",
       {wheel_up(2, 3), wheel_up(2, 3), wheel_down(2, 3), wheel_down(2, 3)},
       {}},
      {"wheel with control", ESC + "[<80;1;1M", {wheel_up(0, 0)}, {}},
      {"zero coordinates", ESC + "[<0;0;0M", {click(0, 0)}, {}},
      {"largest coordinates", ESC + "[<0;65535;65535M", {click(65534, 65534)}, {}},
      {"middle and right buttons", ESC + "[<1;2;2M" + ESC + "[<2;2;2Mq", {chr('q')}, {}},
      {"motion and drag", ESC + "[<35;2;2M" + ESC + "[<32;2;2Mq", {chr('q')}, {}},
      {"horizontal wheel", ESC + "[<66;2;2M" + ESC + "[<67;2;2Mq", {chr('q')}, {}},
      {"two numbers", ESC + "[<0;1Mq", {chr('q')}, {}},
      {"four numbers", ESC + "[<0;1;2;3Mq", {chr('q')}, {}},
      {"pieces that do not read are skipped", ESC + "[<0;;4;7M", {click(3, 6)}, {}},
      {"signed piece skipped", ESC + "[<0;-2;4;7M", {click(3, 6)}, {}},
      {"coordinate too large", ESC + "[<0;70000;4;7M", {click(3, 6)}, {}},
      // A letter is a final byte, so it ends the report early; what follows is
      // typed text.
      {"letter inside a report",
       ESC + "[<0;x;4;7M",
       {chr(';'), chr('4'), chr(';'), chr('7'), chr('M')},
       {}},

      // Bracketed paste.
      {"paste", PASTE_START + "hello" + PASTE_END, {paste("hello")}, {}},
      {"empty paste", PASTE_START + PASTE_END, {paste("")}, {}},
      {"keys after a paste", PASTE_START + "x" + PASTE_END + "q", {paste("x"), chr('q')}, {}},
      {"keys before a paste", "a" + PASTE_START + "x" + PASTE_END, {chr('a'), paste("x")}, {}},
      {"sequences inside a paste",
       PASTE_START + ESC + "[A\r\x03" + PASTE_END,
       {paste(ESC + "[A\r\x03")},
       {}},
      {"partial end marker inside a paste",
       PASTE_START + ESC + "[20x" + ESC + "[201" + PASTE_END,
       {paste(ESC + "[20x" + ESC + "[201")},
       {}},
      {"invalid UTF-8 in a paste",
       PASTE_START +
           "\xff"
           "A" +
           PASTE_END,
       {paste("\xef\xbf\xbd"
              "A")},
       {}},
      {"UTF-8 in a paste",
       PASTE_START + "\xc3\xa9\xf0\x9f\x98\x80" + PASTE_END,
       {paste("\xc3\xa9\xf0\x9f\x98\x80")},
       {}},
      {"two pastes",
       PASTE_START + "a" + PASTE_END + PASTE_START + "b" + PASTE_END,
       {paste("a"), paste("b")},
       {}},
      // An unfinished paste waits for its end however long it takes.
      {"unfinished paste", PASTE_START + "abc", {}, {}},

      {"mixed",
       "ab" + ESC + "[B" + "c" + ESC + "[<0;1;1M" + "\xc3\xa9\r",
       {chr('a'), chr('b'), key(K::Down), chr('c'), click(0, 0), chr(U'é'), key(K::Enter)},
       {}},
  };
}

Events flush(Decoder& decoder) {
  Events events;
  decoder.decode(events, Flush::Yes);
  return events;
}

void append(Events& to, const Events& from) { to.insert(to.end(), from.begin(), from.end()); }

class DecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTable, OneChunk) {
  const Case& c = GetParam();
  Decoder decoder;
  EXPECT_EQ(decoder.feed(c.bytes, Clock::now()), c.from_feed);
  EXPECT_EQ(flush(decoder), c.from_flush);
}

TEST_P(DecoderTable, EverySplitIntoTwoChunks) {
  const Case& c = GetParam();
  for (std::size_t split = 1; split < c.bytes.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    Decoder decoder;
    Events events = decoder.feed(c.bytes.substr(0, split), Clock::now());
    append(events, decoder.feed(c.bytes.substr(split), Clock::now()));
    EXPECT_EQ(events, c.from_feed);
    EXPECT_EQ(flush(decoder), c.from_flush);
  }
}

TEST_P(DecoderTable, OneByteAtATime) {
  const Case& c = GetParam();
  Decoder decoder;
  Events events;
  for (const char byte : c.bytes) append(events, decoder.feed(std::string(1, byte), Clock::now()));
  EXPECT_EQ(events, c.from_feed);
  EXPECT_EQ(flush(decoder), c.from_flush);
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Inputs, DecoderTable, ::testing::ValuesIn(cases()), case_name);

}  // namespace
}  // namespace tui::input
