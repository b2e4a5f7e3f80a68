/*
 * Checks the enciphered preset format byte by byte, in both directions. PlainFile assembles a
 * plaintext file, EncipherPreset enciphers it and ReadCipher hands it to the reader, so the tests
 * can produce old layouts, bad fields and damage that the writer would not. The same hand-built
 * version-4 file then serves as the expected output of the writer. The RECORDS table feeds both
 * sides: its sliders go into files as per-mille values and are expected back as positions. The
 * conversion between the two scales has tests of its own.
 */
#include "preset/preset_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

#include "preset/test_streams.h"
#include "preset_cipher.h"

namespace hlv::test {
namespace {

// 16 filler words, the magic, the version and a zero word make 19 * 4 = 76 bytes, and the count
// byte makes 77.
constexpr size_t RECORDS_OFFSET = 77;  // first byte of the slot records in a version-4 file

// A plaintext preset built word by word, with the checksum kept alongside.
struct PlainFile {
  // Writes the header only, through Word, so none of it enters the checksum. The filler counts up
  // from firstFiller, which lets the writer test produce the same sixteen words with a counter.
  explicit PlainFile(int32_t version, uint32_t magic = PRESET_MAGIC, uint32_t firstFiller = 0xC0FFEE00) {
    for (int i = 0; i < 16; ++i)
      Word(firstFiller + uint32_t(i));
    Word(magic);
    Word(uint32_t(version));
    Word(0);
  }
  // Lowest byte first, whatever the machine's own order: 0x00564C48 becomes 48 4C 56 00.
  PlainFile& Word(uint32_t w) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(uint8_t(w >> (8 * i)));
    return *this;
  }
  PlainFile& Byte(uint8_t b) {
    bytes.push_back(b);
    return *this;
  }
  // Appends the words and folds them into the checksum by exclusive or. Record fields must go
  // through here; a field added with Word would leave the checksum wrong.
  PlainFile& Checked(std::initializer_list<int32_t> words) {
    for (int32_t w : words) {
      Word(uint32_t(w));
      checksum ^= uint32_t(w);
    }
    return *this;
  }
  // Goes through Word and not Checked, since folding the checksum into itself would make it zero.
  // Call it after the last record.
  PlainFile& Checksum() { return Word(checksum); }

  Bytes bytes;
  uint32_t checksum = PRESET_CHECKSUM_SEED;
};

Bytes EncipherPreset(const Bytes& plain) {
  // The key and IV are passed explicitly because Encipher's default ones give a file the preset
  // reader refuses, as WrongMagicOrKeyIsCorrupt shows.
  return Encipher(plain, PresetCipherKey, PresetCipherIV);
}

PresetReadResult ReadCipher(const Bytes& cipher) {
  // The stream reads straight from the caller's bytes without a copy, so they have to outlive it;
  // here both last until the return.
  wxMemoryInputStream in(cipher.data(), cipher.size());
  return ReadEncipheredPreset(in);
}

PresetReadResult ReadPlain(const PlainFile& file) {
  return ReadCipher(EncipherPreset(file.bytes));
}

// Per-mille values 0, 500 and 1000 read as 0, 127 and 254 under both slider
// formulas, so layout tests do not depend on which one applies.
constexpr int32_t PERMILLE[8] = {1000, 0, 500, 1000, 500, 0, 1000, 500};
// The position for the per-mille value at the same index of PERMILLE; the two tables must be
// changed together.
constexpr int POSITION[8] = {254, 0, 127, 254, 127, 0, 254, 127};

// One slot as it stands in a file. The sliders are not stored but taken from the tables, starting
// at an offset given by cc, so that neighbouring records differ: cc 60 starts at index 60 % 8 = 4
// and gives 500, 0, 1000, 500 and so on, while cc 61 starts at index 5.
struct Record {
  int32_t channel, cc, option, message;
  int32_t slider(int i) const { return PERMILLE[(i + cc) % 8]; }
  int position(int i) const { return POSITION[(i + cc) % 8]; }
};
// Every field at or near the ends of its range, "Disable" included.
constexpr Record RECORDS[6] = {
    {3, 60, 1, 1}, {16, 61, 255, 2}, {0, 62, 9, 4}, {15, 127, 0, 0}, {7, 0, 2, 3}, {8, 65, 3, 1}};

// The twelve-word record of versions 3 and 4, 48 bytes long. The order of the fields is the file's
// order.
void AddRecord(PlainFile& f, const Record& r) {
  f.Checked({r.channel, r.cc, r.option, r.message});
  for (int i = 0; i < 8; ++i)
    f.Checked({r.slider(i)});
}

// Slot defaults written out by hand.
PresetSlot ExpectedDefault(int slot) {
  PresetSlot s;
  s.midiChannel = 0;
  // The controller number is the only default that depends on the slot.
  s.midiCC = std::array<int, 4>{2, 1, 12, 13}[size_t(slot)];
  s.deviceOption = 9;
  s.midiMessage = 0;
  s.curveParams = {127, 127, 0, 254, 0, 254, 0, 0};
  return s;
}

// Uses EXPECT and not ASSERT, so one run lists all the fields that differ in a slot.
void ExpectSlot(const PresetSlot& got, const PresetSlot& want, const std::string& where) {
  EXPECT_EQ(got.midiChannel, want.midiChannel) << where;
  EXPECT_EQ(got.midiCC, want.midiCC) << where;
  EXPECT_EQ(got.deviceOption, want.deviceOption) << where;
  EXPECT_EQ(got.midiMessage, want.midiMessage) << where;
  EXPECT_EQ(got.curveParams, want.curveParams) << where;
}

// Takes 0 to 6 records, the length of RECORDS. The count byte is added with Byte and so stays
// outside the checksum; with no records the checksum is just the seed.
PlainFile VersionFourFile(int records) {
  PlainFile f(4);
  f.Byte(uint8_t(records));
  for (int i = 0; i < records; ++i)
    AddRecord(f, RECORDS[i]);
  f.Checksum();
  return f;
}

// ---------------------------------------------------------------------------

struct LayoutCase {
  int32_t version;
  int records;  // version 4: the count byte
  // How many slots should be filled from the file; the others must hold their defaults.
  int covered;
};

class PresetLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Builds the layout that belongs to the version. Up to version 1 there is one record of three
// fields and six sliders, version 2 adds the message field, version 3 has two full records without
// a count, and version 4 puts a count byte before its records.
TEST_P(PresetLayouts, CoveredSlotsComeFromTheFileAndTheRestAreDefaults) {
  const LayoutCase c = GetParam();
  PlainFile f(c.version);
  const Record& r0 = RECORDS[0];
  if (c.version <= 2) {
    if (c.version <= 1)
      f.Checked({r0.channel, r0.cc, r0.option});
    else
      f.Checked({r0.channel, r0.cc, r0.option, r0.message});
    for (int i = 0; i < 6; ++i)
      f.Checked({r0.slider(i)});
    f.Checksum();
  } else if (c.version == 3) {
    AddRecord(f, RECORDS[0]);
    AddRecord(f, RECORDS[1]);
    f.Checksum();
  } else {
    // Replaces the file begun above, header included.
    f = VersionFourFile(c.records);
  }

  const PresetReadResult result = ReadPlain(f);
  ASSERT_EQ(result.status, PresetStatus::Ok);
  EXPECT_EQ(result.version, c.version);
  EXPECT_EQ(result.coveredSlots, c.covered);
  for (int s = 0; s < 4; ++s) {
    PresetSlot want = ExpectedDefault(s);
    if (s < c.covered) {
      const Record& r = RECORDS[s];
      want.midiChannel = r.channel;
      want.midiCC = r.cc;
      want.deviceOption = r.option;
      // Version 1 and below store no message, so the slot must read 0 and not the record's value.
      want.midiMessage = c.version <= 1 ? 0 : r.message;
      for (int i = 0; i < 8; ++i)
        want.curveParams[size_t(i)] = (c.version <= 2 && i >= 6) ? 0 : r.position(i);
    }
    ExpectSlot(result.slots[size_t(s)], want, "slot " + std::to_string(s));
  }
}

// Zero and negative versions are expected to read like version 1. Six records in a version-4 file
// still fill four slots only, as there are no more.
INSTANTIATE_TEST_SUITE_P(Versions, PresetLayouts,
                         ::testing::Values(LayoutCase{1, 1, 1}, LayoutCase{0, 1, 1}, LayoutCase{-1, 1, 1},
                                           LayoutCase{INT32_MIN, 1, 1}, LayoutCase{2, 1, 1}, LayoutCase{3, 2, 2},
                                           LayoutCase{4, 0, 0}, LayoutCase{4, 2, 2}, LayoutCase{4, 4, 4},
                                           LayoutCase{4, 6, 4}),
                         [](const auto& info) {
                           const LayoutCase& c = info.param;
                           // Test names may not contain a minus sign, so it is spelled out. The
                           // value is widened first because -INT32_MIN does not fit in 32 bits; it
                           // becomes "minus2147483648".
                           std::string v = c.version < 0 ? "minus" + std::to_string(-int64_t(c.version))
                                                         : std::to_string(c.version);
                           return "v" + v + "_records" + std::to_string(c.records);
                         });

struct OutOfRangeCase {
  const char* name;
  int32_t version;
  int slot;  // the record that holds the bad field
  Record record;
};

// Fields that cannot be shown in the window's lists or sent as one byte make
// the whole file invalid, whichever record holds them and whatever the layout.
TEST(PresetReader, FieldsOutsideTheirListsAreCorrupt) {
  const OutOfRangeCase cases[] = {
      {"channel 17", 4, 0, {17, 60, 1, 1}},       {"channel 40", 4, 3, {40, 60, 1, 1}},
      {"channel -1", 3, 1, {-1, 60, 1, 1}},       {"channel 40 in v1", 1, 0, {40, 60, 1, 0}},
      {"message 5", 4, 2, {3, 60, 1, 5}},         {"message 9", 2, 0, {3, 60, 1, 9}},
      {"message -1", 4, 0, {3, 60, 1, -1}},       {"cc 128", 4, 1, {3, 128, 1, 1}},
      {"cc 300", 4, 3, {3, 300, 1, 1}},           {"cc -1", 1, 0, {3, -1, 1, 0}},
      {"option 256", 4, 0, {3, 60, 256, 1}},      {"option -1", 3, 1, {3, 60, -1, 1}},
      {"option INT32_MIN", 4, 2, {3, 60, INT32_MIN, 1}},
  };
  for (const OutOfRangeCase& c : cases) {
    PlainFile f(c.version);
    const int records = c.version <= 2 ? 1 : c.version == 3 ? 2 : 4;
    if (c.version == 4)
      f.Byte(uint8_t(records));
    for (int s = 0; s < records; ++s) {
      // Only the chosen record is bad and the rest are good ones from the table.
      const Record& r = s == c.slot ? c.record : RECORDS[s];
      if (c.version <= 2) {
        f.Checked({r.channel, r.cc, r.option});
        if (c.version == 2)
          f.Checked({r.message});
        for (int i = 0; i < 6; ++i)
          f.Checked({r.slider(i)});
      } else {
        AddRecord(f, r);
      }
    }
    // The checksum is right for the bad value too, so the refusal has to come from the range
    // check.
    f.Checksum();
    const PresetReadResult result = ReadPlain(f);
    EXPECT_EQ(result.status, PresetStatus::Corrupt) << c.name;
    // Nothing of a refused file may be kept: with the bad field in slot 3, the three good records
    // before it are dropped as well and all four slots are defaults.
    EXPECT_EQ(result.coveredSlots, 0) << c.name;
    for (int s = 0; s < 4; ++s)
      ExpectSlot(result.slots[size_t(s)], ExpectedDefault(s), std::string(c.name) + ", slot " + std::to_string(s));
  }
}

TEST(PresetReader, NewerVersionsAreRefused) {
  for (int32_t version : {5, 6, INT32_MAX}) {
    PlainFile f(version);
    // The count promises four records, but one follows and there is no checksum. The answer must
    // still be Newer and not Corrupt, so the version has to be judged before the rest is read.
    AddRecord(f.Byte(4), RECORDS[0]);
    EXPECT_EQ(ReadPlain(f).status, PresetStatus::Newer) << version;
  }
}

TEST(PresetReader, WrongMagicOrKeyIsCorrupt) {
  PlainFile wrongMagic(4, 0x00564C48);  // the magic's bytes in the wrong order
  // An empty file with a correct checksum, so the magic is the only thing wrong with it.
  wrongMagic.Byte(0).Checksum();
  EXPECT_EQ(ReadPlain(wrongMagic).status, PresetStatus::Corrupt);

  const PlainFile good = VersionFourFile(4);
  EXPECT_EQ(ReadPlain(good).status, PresetStatus::Ok);
  // The same plaintext that was just accepted, enciphered with Encipher's default key and IV.
  EXPECT_EQ(ReadCipher(Encipher(good.bytes)).status, PresetStatus::Corrupt);
}

TEST(PresetReader, FlippedByteInRecordsOrChecksumIsCorrupt) {
  const PlainFile good = VersionFourFile(4);
  // Ties the constant to the layout: 77 bytes up to the records, 4 * 48 for the records and 4 for
  // the checksum make 273.
  ASSERT_EQ(good.bytes.size(), PRESET_FILE_SIZE);
  const Bytes cipher = EncipherPreset(good.bytes);
  // Starts at the records because the checksum does not cover the header: a changed filler byte,
  // for one, is no error.
  for (size_t pos = RECORDS_OFFSET; pos < PRESET_FILE_SIZE; ++pos) {
    Bytes plain = good.bytes;
    plain[pos] ^= 0xFF;
    EXPECT_EQ(ReadCipher(EncipherPreset(plain)).status, PresetStatus::Corrupt) << "plaintext byte " << pos;
    Bytes damaged = cipher;
    damaged[pos] ^= 0xFF;
    EXPECT_EQ(ReadCipher(damaged).status, PresetStatus::Corrupt) << "ciphertext byte " << pos;
  }
}

TEST(PresetReader, ChecksumCoversRecordsBeyondTheFourth) {
  PlainFile f(4);
  f.Byte(6);
  for (int i = 0; i < 4; ++i)
    AddRecord(f, RECORDS[i]);
  // Taken before the last two records are added. Their words fold to 0x4D, as the sliders of the
  // two cancel out, so this value really differs from the full checksum and a reader that stopped
  // after four records would wrongly accept it.
  const uint32_t firstFour = f.checksum;
  AddRecord(f, RECORDS[4]);
  AddRecord(f, RECORDS[5]);
  f.Word(firstFour);
  EXPECT_EQ(ReadPlain(f).status, PresetStatus::Corrupt);
}

TEST(PresetReader, EveryShortenedFileIsCorrupt) {
  PlainFile v1(1);
  v1.Checked({1, 2, 3, 0, 0, 0, 0, 0, 0}).Checksum();
  // The longest layout and the shortest one, so cuts fall in the count byte as well as in a file
  // without one.
  for (const PlainFile& file : {VersionFourFile(4), v1}) {
    const Bytes cipher = EncipherPreset(file.bytes);
    for (size_t len = 0; len < cipher.size(); ++len) {
      const Bytes cut(cipher.begin(), cipher.begin() + long(len));
      EXPECT_EQ(ReadCipher(cut).status, PresetStatus::Corrupt) << "length " << len;
    }
    // The uncut file is read too, to show that the cutting alone caused the refusals.
    EXPECT_EQ(ReadCipher(cipher).status, PresetStatus::Ok);
  }
}

TEST(PresetReader, StopsAfterTheChecksum) {
  Bytes plain = VersionFourFile(4).bytes;
  plain.insert(plain.end(), {0xDE, 0xAD, 0xBE, 0xEF, 0x01});
  EXPECT_EQ(ReadCipher(EncipherPreset(plain)).status, PresetStatus::Ok);
}

// ---------------------------------------------------------------------------

struct ConversionCase {
  int32_t value;
  int version;
  int position;
};

// The expected positions follow (value * 254 + 500) / 1000 for version 4 and value * 254 / 1000
// for the older ones. For 787 the product is 199898, which gives 200 and 199. For 10000000 it is
// 2540000000, which wraps to -1754967296 in 32 bits; adding 500 and dividing gives -1754966.
TEST(PresetSliderScale, ReadFormulasTruncateTowardZeroAndWrapLikeInt32) {
  const ConversionCase cases[] = {
      {0, 4, 0},      {1000, 4, 254}, {500, 4, 127},  {787, 4, 200},  {787, 3, 199},
      {787, 2, 199},  {787, 1, 199},  {787, 0, 199},  {787, -1, 199}, {-1, 4, 0},
      {-10, 4, -2},   {-10, 3, -2},   {1001, 4, 254}, {2000, 3, 508},
      // value*254 leaves 32 bits: the result is what 32-bit arithmetic gives.
      {10000000, 4, -1754966}, {-10000000, 4, 1754967}, {INT32_MAX, 4, 0},
      {INT32_MIN, 4, 0},       {INT32_MAX, 3, 0},        {INT32_MIN, 1, 0},
  };
  for (const ConversionCase& c : cases)
    EXPECT_EQ(PermilleToSlider(c.value, c.version), c.position) << c.value << " v" << c.version;
}

// Rounded to the nearest per mille: position 1 is 3.94 and becomes 4, position 200 is 787.4 and
// becomes 787.
TEST(PresetSliderScale, WriteScaleEndsAtZeroAndThousand) {
  EXPECT_EQ(SliderToPermille(0), 0);
  EXPECT_EQ(SliderToPermille(1), 4);
  EXPECT_EQ(SliderToPermille(127), 500);
  EXPECT_EQ(SliderToPermille(200), 787);
  EXPECT_EQ(SliderToPermille(254), 1000);
}

TEST(PresetSliderScale, EveryPositionSurvivesAFileButTheOldFormulaLosesSome) {
  int lost = 0;
  // One file holds 4 slots of 8 sliders, so the positions are tried 32 at a time. In the last
  // batch min repeats SLIDER_MAX instead of going past the range.
  for (int first = 0; first <= SLIDER_MAX; first += 32) {
    PresetSlots slots = DefaultPresetSlots();
    for (int i = 0; i < 32; ++i)
      slots[size_t(i / 8)].curveParams[size_t(i % 8)] = std::min(first + i, SLIDER_MAX);
    wxMemoryOutputStream file;
    ASSERT_TRUE(WriteEncipheredPreset(file, slots));
    const PresetReadResult result = ReadCipher(ToBytes(file));
    ASSERT_EQ(result.status, PresetStatus::Ok);
    for (int i = 0; i < 32; ++i)
      EXPECT_EQ(result.slots[size_t(i / 8)].curveParams[size_t(i % 8)], std::min(first + i, SLIDER_MAX));
  }
  for (int p = 0; p <= SLIDER_MAX; ++p) {
    // What the older formula makes of a value written today: 200 is saved as 787 and comes back as
    // 199. It may lose one step at most.
    const int old = PermilleToSlider(SliderToPermille(p), 3);
    EXPECT_TRUE(old == p || old == p - 1) << p;
    lost += old != p;
  }
  // Some position must be lost, or this test would not show that the two formulas need to be kept
  // apart.
  EXPECT_GT(lost, 0);
}

// ---------------------------------------------------------------------------

PresetSlots RecordSlots() {
  // What a reader should return for the first four RECORDS: the fields unchanged, the sliders as
  // positions.
  PresetSlots slots;
  for (int s = 0; s < 4; ++s) {
    const Record& r = RECORDS[s];
    slots[size_t(s)] = {r.channel, r.cc, r.option, r.message, {}};
    for (int i = 0; i < 8; ++i)
      slots[size_t(s)].curveParams[size_t(i)] = r.position(i);
  }
  return slots;
}

TEST(PresetWriter, WritesTheVersionFourLayout) {
  // The first filler word of PlainFile's default, so that the two files can be compared whole.
  uint32_t next = 0xC0FFEE00;
  auto counter = [&next] { return int(next++); };
  wxMemoryOutputStream plain;
  ASSERT_TRUE(WritePreset(plain, RecordSlots(), counter));
  const Bytes bytes = ToBytes(plain);
  EXPECT_EQ(bytes, VersionFourFile(4).bytes);
  // Spells out the magic's bytes at offset 64. The comparison above uses PRESET_MAGIC on both
  // sides and would not notice a change of the constant.
  EXPECT_EQ(Bytes(bytes.begin() + 64, bytes.begin() + 68), (Bytes{0x00, 0x56, 0x4C, 0x48}));

  // The first write has used up filler values, so the counter is set back to give the second file
  // the same plaintext.
  next = 0xC0FFEE00;
  wxMemoryOutputStream file;
  ASSERT_TRUE(WriteEncipheredPreset(file, RecordSlots(), counter));
  EXPECT_EQ(ToBytes(file), EncipherPreset(bytes));
}

TEST(PresetWriter, SaveThenLoadGivesBackEverySlot) {
  wxMemoryOutputStream file;
  const PresetSlots slots = RecordSlots();
  ASSERT_TRUE(WriteEncipheredPreset(file, slots));
  const PresetReadResult result = ReadCipher(ToBytes(file));
  ASSERT_EQ(result.status, PresetStatus::Ok);
  EXPECT_EQ(result.version, 4);
  EXPECT_EQ(result.coveredSlots, 4);
  for (int s = 0; s < 4; ++s)
    ExpectSlot(result.slots[size_t(s)], slots[size_t(s)], "slot " + std::to_string(s));
}

TEST(PresetWriter, TwoSavesOfTheSameSettingsDiffer) {
  // Seeded once, before both saves; seeding again between them would restart the sequence of
  // std::rand.
  std::srand(7);
  wxMemoryOutputStream a, b;
  ASSERT_TRUE(WriteEncipheredPreset(a, DefaultPresetSlots()));
  ASSERT_TRUE(WriteEncipheredPreset(b, DefaultPresetSlots()));
  EXPECT_EQ(a.GetSize(), PRESET_FILE_SIZE);
  EXPECT_EQ(b.GetSize(), PRESET_FILE_SIZE);
  EXPECT_NE(ToBytes(a), ToBytes(b));
}

TEST(PresetWriter, ReportsAFailureAnywhereIncludingTheLastByte) {
  for (auto mode : {FailingOutputStream::ERROR_STATE, FailingOutputStream::SHORT_WRITE}) {
    // The limits fail the write at the first byte, on the way and with only the last byte missing.
    for (size_t limit : {size_t(0), size_t(100), size_t(264), PRESET_FILE_SIZE - 1}) {
      FailingOutputStream file(limit, mode);
      EXPECT_FALSE(WriteEncipheredPreset(file, DefaultPresetSlots())) << "limit " << limit;
    }
    // With room for exactly the whole file the save must succeed, so the failures above come from
    // the limit alone.
    FailingOutputStream file(PRESET_FILE_SIZE, mode);
    EXPECT_TRUE(WriteEncipheredPreset(file, DefaultPresetSlots()));
    EXPECT_EQ(file.written.size(), PRESET_FILE_SIZE);
  }
}

}  // namespace
}  // namespace hlv::test
