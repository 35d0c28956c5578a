// libFuzzer target of the readers' id tables (built with clang and -DZORV_FUZZ=ON): a table of
// one kind of object given keys from a document's text (kept where they lie), keys from elsewhere
// (copied), numbers and their decimal texts, in any order, against a plain map of texts. Every
// add must be refused exactly when the map holds the key, and every lookup give what the map
// does, also a lookup that starts at another key's slot (its hash given), which makes the table
// compare the bytes of two keys whose hashes differ.
// Run: fuzz_id_tables -max_total_time=60
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "instructions/Internal/LoadMap.h"

namespace
{
using VEXO::QUIBLib::HashedText;
using VEXO::QUIBLib::HashText;
using Table = VEXO::QUIBLib::Internal::KeyTable<int>;

[[noreturn]] void Fail(const char* what, std::string_view key)
{
    std::fprintf(stderr, "fuzz_id_tables: %s (key of %zu bytes:", what, key.size());
    for (unsigned char c : key)
        std::fprintf(stderr, " %02x", c);
    std::fprintf(stderr, ")\n");
    std::abort();
}

struct Run
{
    Table table;
    std::map<std::string, int*> expected;  // by text: a number is one key with its decimal text
    std::deque<int> values;
    std::vector<std::string> added;  // keys added as texts, for lookups near them

    int* NewValue()
    {
        values.push_back(static_cast<int>(values.size()));
        return &values.back();
    }
    int* Expected(std::string_view key) const
    {
        const auto it = expected.find(std::string(key));
        return it == expected.end() ? nullptr : it->second;
    }
    void Add(std::string_view key)
    {
        int* value = NewValue();
        const bool fresh = !expected.contains(std::string(key));
        if (table.TryAdd(key, value) != fresh)
            Fail(fresh ? "a new key was refused" : "a key held was added again", key);
        if (fresh)
        {
            expected.emplace(std::string(key), value);
            added.emplace_back(key);
        }
        if (table.size() != expected.size())
            Fail("the table's size differs after an add", key);
    }
    void AddNumber(int32_t number)
    {
        int* value = NewValue();
        const std::string text = std::to_string(number);
        const bool fresh = !expected.contains(text);
        if (table.TryAdd(number, value) != fresh)
            Fail(fresh ? "a new number was refused" : "a number held was added again", text);
        if (fresh)
            expected.emplace(text, value);
        if (table.size() != expected.size())
            Fail("the table's size differs after an add", text);
    }
    void Look(std::string_view key) const
    {
        table.Prefetch(HashedText(key));
        if (table.Find(key) != Expected(key))
            Fail("a lookup differs", key);
        if (table.Find(HashedText(key)) != Expected(key))
            Fail("a lookup with the key's hash differs", key);
    }
    // A lookup of `key` from the slot of `other`: a text key is found only if its own hash's
    // upper half (the part a slot keeps) is the same; a number ignores the hash.
    void LookFrom(std::string_view key, std::string_view other) const
    {
        HashedText hashed(key);
        hashed.Hash = HashText(other);
        table.PrefetchKey(hashed);
        int32_t number = 0;
        int* want = Expected(key);
        if (!Table::IsIntegerKey(key, number) && (HashText(key) >> 32) != (hashed.Hash >> 32))
            want = nullptr;
        if (table.Find(hashed) != want)
            Fail("a lookup from another key's slot differs", key);
    }
};

// A key near `key`: one byte changed, cut, lengthened, or a NUL put in.
std::string Near(std::string key, FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 4))
    {
        case 0:
            if (!key.empty())
                key[in.ConsumeIntegralInRange<size_t>(0, key.size() - 1)] ^=
                    static_cast<char>(1 + in.ConsumeIntegral<uint8_t>() % 255);
            break;
        case 1:
            key.resize(in.ConsumeIntegralInRange<size_t>(0, key.size()));
            break;
        case 2:
            key += in.ConsumeRandomLengthString(8);
            break;
        case 3:
            key.insert(in.ConsumeIntegralInRange<size_t>(0, key.size()), 1, '\0');
            break;
        default:
            break;
    }
    return key;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The document's text: ids end at a NUL, as the parser leaves them.
    std::string text = in.ConsumeRandomLengthString(2048);
    text.push_back('\0');
    Run run;
    if (in.ConsumeBool())
        run.table.KeepKeysIn(text);
    while (in.remaining_bytes() > 0)
    {
        switch (in.ConsumeIntegralInRange(0, 7))
        {
            case 0:  // an id where it lies in the text, whole or cut short (then it is copied)
            {
                const size_t at = in.ConsumeIntegralInRange<size_t>(0, text.size() - 1);
                std::string_view key(text.data() + at);
                if (in.ConsumeBool())
                    key = key.substr(0, in.ConsumeIntegralInRange<size_t>(0, key.size()));
                run.Add(key);
                break;
            }
            case 1:
                run.Add(in.ConsumeRandomLengthString(96));
                break;
            case 2:
                run.AddNumber(in.ConsumeBool() ? in.ConsumeIntegralInRange<int32_t>(-4, 3000)
                                               : in.ConsumeIntegral<int32_t>());
                break;
            case 3:
                run.Look(in.ConsumeRandomLengthString(96));
                break;
            case 4:
            {
                const size_t at = in.ConsumeIntegralInRange<size_t>(0, text.size() - 1);
                run.Look(std::string_view(text.data() + at));
                break;
            }
            case 5:
                if (!run.added.empty())
                {
                    const std::string& other =
                        run.added[in.ConsumeIntegralInRange<size_t>(0, run.added.size() - 1)];
                    const std::string key = Near(other, in);
                    run.Look(key);
                    run.LookFrom(key, other);
                }
                break;
            case 6:
                run.table.Reserve(in.ConsumeIntegralInRange<size_t>(0, 5000), in.ConsumeBool());
                break;
            default:
                run.Look(std::to_string(in.ConsumeIntegralInRange<int32_t>(-4, 3000)));
                break;
        }
    }
    for (const auto& [key, value] : run.expected)
        if (run.table.Find(std::string_view(key)) != value)
            Fail("a key added is not found at the end", key);
    return 0;
}
