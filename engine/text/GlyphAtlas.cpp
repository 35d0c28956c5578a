/*
 * Packs glyph bitmaps into square alpha pages and remembers where each lies, so that a glyph is
 * rasterized once per font, size step and weight until the atlas is cleared. A miss in Get
 * rasterizes through the font and asks Place for room on the newest page. GetOnNewestPage copies a
 * glyph from an older page to the newest without rasterizing again. Every write to a page raises
 * its version.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cmath>

namespace Engine
{

GlyphAtlas::Key GlyphAtlas::KeyOf(const Font& font, uint32_t glyph, float pixelSize, bool bold)
{
    pixelSize = std::clamp(pixelSize, 0.0f, MaxFontSize);
    // Sizes are rounded to quarter pixels, so 13.1 and 13.0 share the key 52 while 13.2 gets 53.
    return Key{font.serial(), glyph, static_cast<int>(std::lround(pixelSize * 4.0f)), bold};
}

const GlyphAtlas::Entry& GlyphAtlas::Get(const Font& font, uint32_t glyph, float pixelSize, bool bold)
{
    const Key key = KeyOf(font, glyph, pixelSize, bold);
    auto it = _entries.find(key);
    if (it != _entries.end())
    {
        return it->second;
    }
    Entry entry;
    // Rasterized at the key's size, not the caller's, so the result doesn't depend on which nearby
    // size came first.
    const GlyphBitmap bitmap = font.Rasterize(glyph, static_cast<float>(std::get<2>(key)) / 4.0f, bold);
    entry.left = bitmap.left;
    entry.top = bitmap.top;
    entry.width = bitmap.width;
    entry.height = bitmap.height;
    int page = -1, x = 0, y = 0;
    if (bitmap.width > 0 && bitmap.height > 0 && Place(bitmap.width + 2, bitmap.height + 2, page, x, y))
    {
        entry.page = page;
        entry.x = x + 1;
        entry.y = y + 1;
        Page& p = _pages[static_cast<size_t>(page)];
        for (int row = 0; row < bitmap.height; ++row)
        {
            std::copy_n(bitmap.alpha.begin() + static_cast<ptrdiff_t>(row) * bitmap.width, bitmap.width,
                        p.alpha.begin() + static_cast<ptrdiff_t>(entry.y + row) * PageSize + entry.x);
        }
        ++p.version;
    }
    // Blank glyphs and those that found no room are stored as well, so they are not rasterized
    // again before Clear.
    return _entries.emplace(key, entry).first->second;
}

const GlyphAtlas::Entry& GlyphAtlas::GetOnNewestPage(const Font& font, uint32_t glyph, float pixelSize,
                                                     bool bold)
{
    const Entry& held = Get(font, glyph, pixelSize, bold);
    const int newest = static_cast<int>(_pages.size()) - 1;
    if (held.page < 0 || held.page == newest)
    {
        return held;
    }
    const Key key = KeyOf(font, glyph, pixelSize, bold);
    Entry& copy = _copies[key];
    if (copy.page == newest)
    {
        return copy;
    }
    copy = held;
    int page = -1, x = 0, y = 0;
    if (!Place(held.width + 2, held.height + 2, page, x, y))
    {
        copy.page = -1;
        return copy;
    }
    copy.page = page;
    copy.x = x + 1;
    copy.y = y + 1;
    // Taken only after Place, which may add a page and so move the existing ones in memory.
    const std::vector<uint8_t>& from = _pages[static_cast<size_t>(held.page)].alpha;
    Page& to = _pages[static_cast<size_t>(page)];
    for (int row = 0; row < held.height; ++row)
    {
        std::copy_n(from.begin() + static_cast<ptrdiff_t>(held.y + row) * PageSize + held.x, held.width,
                    to.alpha.begin() + static_cast<ptrdiff_t>(copy.y + row) * PageSize + copy.x);
    }
    ++to.version;
    return copy;
}

void GlyphAtlas::Clear()
{
    _entries.clear();
    _copies.clear();
    _pages.clear();
    _shelfX = _shelfY = _shelfHeight = 0;
    _full = false;
}

// Fills the newest page in shelves from left to right; older pages are not revisited. Boxes of 12
// × 20 and 10 × 16 go to x 0 and 12, and the next shelf starts at y 20. Callers ask for two extra
// pixels each way, which leaves a blank border around the glyph.
bool GlyphAtlas::Place(int width, int height, int& page, int& x, int& y)
{
    if (width > PageSize || height > PageSize)
    {
        // No page ever holds it, so it is not drawn; clearing the atlas would not make room.
        return false;
    }
    if (_pages.empty() || _shelfX + width > PageSize)
    {
        _shelfY += _shelfHeight;
        _shelfX = 0;
        _shelfHeight = 0;
    }
    if (_pages.empty() || _shelfY + height > PageSize)
    {
        if (static_cast<int>(_pages.size()) >= MaxPages)
        {
            _full = true;
            return false;
        }
        _pages.push_back(Page{std::vector<uint8_t>(static_cast<size_t>(PageSize) * PageSize, 0), 0});
        _shelfX = _shelfY = _shelfHeight = 0;
    }
    page = static_cast<int>(_pages.size()) - 1;
    x = _shelfX;
    y = _shelfY;
    _shelfX += width;
    _shelfHeight = std::max(_shelfHeight, height);
    return true;
}

}  // namespace Engine
