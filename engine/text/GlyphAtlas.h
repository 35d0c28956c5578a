#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/text/Font.h"

namespace Engine
{

/// Rasterized glyphs packed into alpha pages (shelf packing). A glyph is kept per font, face,
/// glyph index and pixel size (size × canvas scale, to a quarter pixel). The number of pages is
/// capped; a glyph that finds no room once the cap is reached is not drawn (reported by `full`)
/// until the atlas is cleared. A glyph larger than a page is never drawn and does not make the
/// atlas full.
class GlyphAtlas
{
public:
    static constexpr int PageSize = 1024;
    static constexpr int MaxPages = 4;

    struct Entry
    {
        int page = -1;  // −1: nothing to draw (a blank, or no room)
        int x = 0, y = 0, width = 0, height = 0;
        int left = 0, top = 0;  // against the pen on the baseline, pixels, y up
    };
    struct Page
    {
        std::vector<uint8_t> alpha;  // PageSize × PageSize, rows top first
        uint64_t version = 0;        // grows with each glyph written into it
    };

    /// The glyph's place, rasterizing it on first use.
    const Entry& Get(const Font& font, uint32_t glyph, float pixelSize, bool bold);
    /// The glyph's place on the newest page: `Get`'s when it lies there, else a copy of its
    /// bitmap written onto the newest page (or a new one), so that a text whose glyphs spill onto
    /// a new page can draw them all from one page. Page −1 when no page has room for the copy.
    const Entry& GetOnNewestPage(const Font& font, uint32_t glyph, float pixelSize, bool bold);
    const std::vector<Page>& pages() const { return _pages; }
    bool full() const { return _full; }
    /// Forgets every glyph and page; entries handed out before no longer hold.
    void Clear();
    size_t glyphCount() const { return _entries.size(); }

private:
    using Key = std::tuple<uint64_t, uint32_t, int, bool>;  // the font's serial, glyph, size, face
    static Key KeyOf(const Font& font, uint32_t glyph, float pixelSize, bool bold);
    bool Place(int width, int height, int& page, int& x, int& y);

    std::map<Key, Entry> _entries;
    std::map<Key, Entry> _copies;  // glyphs written again onto a newer page than their own
    std::vector<Page> _pages;
    int _shelfX = 0, _shelfY = 0, _shelfHeight = 0;
    bool _full = false;
};

}  // namespace Engine
