// ICU's common data, left empty on purpose.
//
// The program asks ICU only for case mapping and character properties, which ICU
// compiles into its own code; none of it reads the 30 MB locale data archive that
// libicudata.a would link in. This empty table of contents stands in for that archive,
// the way ICU's own stub data library does, so the linker has nothing to pull in.
// Were a later call to need locale data, ICU would report a missing resource rather
// than fail silently.
#include <unicode/udata.h>
#include <unicode/utypes.h>

#include <cstdint>

namespace {

// The header ICU checks before it reads a common data package: its size, the two magic
// bytes, the data description, then a table of contents holding no entries.
struct EmptyCommonData {
  std::uint16_t header_size;
  std::uint8_t magic1;
  std::uint8_t magic2;
  UDataInfo info;
  char padding[8];
  std::uint32_t entry_count;
  std::uint32_t reserved;
  std::uint32_t entries[4];
};

}  // namespace

extern "C" U_EXPORT const EmptyCommonData U_ICUDATA_ENTRY_POINT = {
    32,
    0xda,
    0x27,
    {sizeof(UDataInfo),
     0,
     U_IS_BIG_ENDIAN,
     U_CHARSET_FAMILY,
     U_SIZEOF_UCHAR,
     0,
     {0x43, 0x6d, 0x6e, 0x44},  // "CmnD", a common data package
     {1, 0, 0, 0},
     {0, 0, 0, 0}},
    {},
    0,
    0,
    {}};
