// Corrupted program blocks and bank files, made from valid ones by a seeded
// generator: nothing crashes, and every rejection leaves the state as it was.
#include "kwxPresetTestSupport.h"
#include "kwxProgramBlock.h"

#include <climits>
#include <filesystem>
#include <memory>
#include <random>

using namespace kwxtest;

namespace {

// Each test seeds its own mt19937 with this value plus a fixed offset, so a reported iteration
// meets the same bytes on every run. One rng() call more or less in mutate shifts all the damage
// that follows it.
constexpr std::uint32_t kSeed = 20061216;

// One random damage: flipped bytes, a field set to an extreme, a cut or an extension.
void mutate(std::vector<char>& b, std::mt19937& rng)
{
    // Kind 1 on fewer than four bytes falls through to the block move at the end. An empty vector
    // takes the first branch, whose loop then does nothing, so neither the field write nor the
    // move meets a vector without bytes.
    const int kind = static_cast<int>(rng() % 5);
    // Yields an offset with at least room bytes behind it: for 10 bytes, at(4) gives 0 to 5, so a
    // four-byte write stays inside. The size test also keeps the modulus from being zero.
    auto at = [&](std::size_t room) { return b.size() > room ? rng() % (b.size() - room) : 0; };
    if (kind == 0 || b.empty()) {
        for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n && !b.empty(); ++i)
            b[at(0)] = static_cast<char>(rng());
    } else if (kind == 1 && b.size() >= 4) {
        // 40, 520 and 1032 are the fixed sizes that the tests below add up for a module record, a
        // bank program and a bank head. 0x7FFFFFF0 is positive, but adding 16 to it overflows a
        // 32-bit int.
        static const std::int32_t extremes[] = {INT_MIN, INT_MAX, -1, 0, 1, 0x7FFFFFF0, 40, 520, 1032, 65536};
        std::int32_t v = extremes[rng() % std::size(extremes)];
        // Clearing the low two bits only moves the offset down, so the write stays in range: 75
        // becomes 72, where a program block holds its map count.
        const std::size_t pos = (rng() % 2 == 0) ? at(4) & ~std::size_t{3} : at(4); // aligned or not
        std::memcpy(b.data() + pos, &v, 4);
    } else if (kind == 2) {
        // The new length runs from 0 to the full size, so the result can be empty and callers must
        // cope with that.
        b.resize(rng() % (b.size() + 1));
    } else if (kind == 3) {
        for (int i = 0, n = 1 + static_cast<int>(rng() % 64); i < n; ++i)
            b.push_back(static_cast<char>(rng()));
    } else {
        const std::size_t from = at(0), to = at(0);
        // The larger offset bounds the count, so both ranges end inside the vector: in 100 bytes,
        // from 90 and to 20 allow at most 10. The ranges may overlap, hence memmove.
        const std::size_t n = std::min<std::size_t>(rng() % 64, b.size() - std::max(from, to));
        std::memmove(b.data() + to, b.data() + from, n);
    }
}

// The modules carry 8, 32, 56 and 80 bytes, so the block has 76 + 3 * 16 + 4 * 40 + 176 = 460
// bytes, with damage able to land in the head, the map, record heads or payloads.
std::vector<char> validProgram()
{
    kwxProgramState s;
    s.inputLevelDb = -4;
    s.automationMap = {{-1, 202, -1, -1}, {0, 114, 0xB0, 64}, {2, 11, -1, -1}};
    for (int i = 0; i < 4; ++i) {
        kwxProgramModule m;
        m.name = "module_" + std::to_string(i);
        m.block.assign(8 + 24 * static_cast<std::size_t>(i), static_cast<char>(i));
        s.modules.push_back(m);
    }
    int length = 0;
    std::unique_ptr<char[]> block(kwxProgramBlock::write(s, &length));
    return std::vector<char>(block.get(), block.get() + length);
}

// Serialises a state so that two states can be compared as bytes, which covers whatever the writer
// stores without a list of fields here.
std::vector<char> rewritten(const kwxProgramState& s)
{
    int length = 0;
    std::unique_ptr<char[]> block(kwxProgramBlock::write(s, &length));
    return std::vector<char>(block.get(), block.get() + length);
}

} // namespace

TEST(PresetMutation, CorruptedProgramBlocks)
{
    std::mt19937 rng(kSeed);
    const std::vector<char> valid = validProgram();
    kwxProgramState chain; // what an engine would hold
    {
        const kwxProgramBlock::Result r = kwxProgramBlock::read(valid.data(), static_cast<int>(valid.size()), chain);
        ASSERT_EQ(r, kwxProgramBlock::kOk);
    }
    const std::vector<char> chainBytes = rewritten(chain);
    int accepted = 0, refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<char> bad = valid;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k)
            mutate(bad, rng);
        // Zero length is not a refusal: read clears the state and answers kEmpty. Both the
        // unchanged-state check and the size check below would fail on it.
        if (bad.empty())
            continue;
        // A copy of exactly the mutated bytes, so that an over-read is seen by the sanitiser.
        std::unique_ptr<char[]> exact(new char[bad.size()]);
        std::memcpy(exact.get(), bad.data(), bad.size());
        // Starts from the loaded state in each iteration, so a refused read that had already
        // changed a field shows up in the comparison.
        kwxProgramState out = chain;
        const kwxProgramBlock::Result r = kwxProgramBlock::read(exact.get(), static_cast<int>(bad.size()), out);
        if (!kwxProgramBlock::succeeded(r)) {
            ++refused;
            ASSERT_EQ(rewritten(out), chainBytes) << "iteration " << i;
            continue;
        }
        ++accepted;
        std::size_t payload = 0;
        for (const kwxProgramModule& m : out.modules) {
            ASSERT_LE(m.block.size(), bad.size());
            ASSERT_LE(m.name.size(), 32u);
            payload += 40 + m.block.size();
        }
        // The accepted parts must fit in the input: 76 for the head, 16 per map entry, 40 plus the
        // kept bytes per module. It is not an equality, because a record storing 5 bytes for a
        // block of 3 counts as 43 but takes up 45.
        ASSERT_LE(76 + 16 * out.automationMap.size() + payload, bad.size());
    }
    // Without these floors the test could pass with one of the two branches hardly ever run.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 1000);
}

TEST(PresetMutation, CorruptedBankBytes)
{
    std::mt19937 rng(kSeed + 1);
    const std::vector<char> valid =
        rawBank(2, 3, "Valid", {{0, "a", std::vector<char>(100, 1)}, {1, "b", {}}, {5, "c", std::vector<char>(300, 2)}});
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<char> bad = valid;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k)
            mutate(bad, rng);
        std::unique_ptr<char[]> exact(new char[bad.size() + 1]);
        std::memcpy(exact.get(), bad.data(), bad.size());
        BANK_FILE_HEADER header;
        kwxProgramList programs;
        // The list starts with one marker program, so a refused parse that cleared, replaced or
        // extended the list is noticed.
        programs.push_back({});
        programs.front().data = {42};
        const bool ok = kwxBankFile::parse(exact.get(), bad.size(), "mutated", &header, &programs);
        // The parser and the separate block check must give the same verdict on the same bytes,
        // including a length of zero, which is not skipped here.
        ASSERT_EQ(ok, kwxBankFile::checkBankBlock(exact.get(), static_cast<int>(bad.size())));
        if (!ok) {
            ++refused;
            ASSERT_EQ(programs.size(), 1u);
            ASSERT_EQ(programs.front().data, std::vector<char>{42});
            continue;
        }
        ASSERT_LE(programs.size(), 128u);
        // Adds up the least room the accepted programs need. For the undamaged bank that is 1032 +
        // 3 * 520 + 100 + 0 + 300 = 2992.
        std::size_t total = 1032;
        for (const GENERIC_NATIVE_PROGRAM& p : programs) {
            ASSERT_EQ(p.data.size(), static_cast<std::size_t>(p.header.dataLength.getNative()));
            total += 520 + p.data.size();
        }
        ASSERT_LE(total, bad.size());
    }
    EXPECT_GT(refused, 100);
}

using PresetMutationFiles = PresetDirTest;

TEST_F(PresetMutationFiles, CorruptedBankFilesThroughTheManager)
{
    std::mt19937 rng(kSeed + 2);
    const std::vector<char> valid =
        rawBank(2, 1, "Valid", {{0, "a", std::vector<char>(64, 1)}, {2, "b", {}}, {7, "c", std::vector<char>(200, 2)}});
    // Bank 0 is a bystander: its bytes are kept here and compared after the loop, so a write that
    // strays from bank 1 is caught.
    putEmptyBank(0, "Keep");
    const std::vector<char> bank0 = readFile(bankPath(0));
    const std::string source = root + "/import.bank";
    kwxPresetManager* m = createPresetManager(0);
    const char data[] = {9, 9, 9, 9};
    int saves = 0, refusals = 0;
    for (int i = 0; i < 2000; ++i) {
        std::vector<char> bad = valid;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k)
            mutate(bad, rng);
        putBank(1, bad);
        // Called without outputs, the parser gives only its verdict, which the save and the import
        // below must both match.
        const bool readable = kwxBankFile::parse(bad.data(), bad.size(), "mutated", nullptr, nullptr);
        refusals += readable ? 0 : 1;

        kwxSafeStorage<char> s;
        BANK_FILE_PROGRAM_HEADER h;
        // Ids 0 to 9 hit the stored 0, 2 and 7 as well as the gaps. Either answer is allowed, but
        // returned content cannot be larger than the file.
        if (m->getPresetContent(1, static_cast<int>(rng() % 10), &s, &h)) {
            ASSERT_LE(static_cast<std::size_t>(s.size), bad.size());
        }

        // A refused save leaves the file exactly as it was. Accepted saves and
        // imports are sampled: each one syncs the disk.
        if (!readable || i % 50 == 0) {
            const int r = m->savePresetToBank("", 1, "new", -1, data, 4);
            if (r < 0) {
                ASSERT_EQ(readFile(bankPath(1)), bad) << "iteration " << i;
            } else {
                ++saves;
            }
            ASSERT_EQ(r >= 0, readable) << "iteration " << i;
        }
        // A refused import writes nothing.
        if (!readable || i % 100 == 0) {
            // The import reads its own copy of the damaged bytes, since an accepted save has
            // already changed bank 1.
            writeFile(source, bad);
            const int id = m->importBank(wxString::FromUTF8(source));
            ASSERT_EQ(id >= 0, readable) << "iteration " << i;
            // Removing an accepted import returns the directory to banks 0 and 1, so the next
            // round starts alike and the check below holds for both outcomes.
            if (id >= 0)
                std::filesystem::remove(bankPath(id));
            ASSERT_FALSE(std::filesystem::exists(bankPath(2)));
        }
    }
    // Only the sampled rounds can add to saves, at most 40 of the 2000, because an unreadable bank
    // must refuse.
    EXPECT_GT(saves, 0);
    EXPECT_GT(refusals, 100);
    EXPECT_EQ(readFile(bankPath(0)), bank0);
    for (const auto& e : std::filesystem::directory_iterator(root + "/banks"))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}
