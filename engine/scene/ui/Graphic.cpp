#include "engine/scene/ui/Graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/RectTransformUtility.h"

namespace Engine
{

namespace
{
std::vector<Graphic*>& Registry()
{
    static std::vector<Graphic*> graphics;
    return graphics;
}

bool InsideRect(const RectTransform* rect, Vector2 screenPoint, Vector4 padding)
{
    if (rect == nullptr)
    {
        return false;
    }
    // Where the line through the screen point meets the rectangle's plane, in the rectangle's
    // space: a rectangle turned out of the screen's plane covers the points it is drawn over (the
    // inverse pose of the screen point alone stretched it by its turn, and turned edge-on over a
    // band across the screen). Scaled to nothing on its own axes, or with a pose that is not a
    // number, it covers no point.
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, nullptr, local))
    {
        return false;
    }
    Rect r = rect->rect();
    return local.x >= r.xMin() + padding.x && local.x <= r.xMax() - padding.z && local.y >= r.yMin() + padding.y &&
           local.y <= r.yMax() - padding.w;
}

/// Decodes UTF-8; invalid bytes become U+FFFD (also those of overlong forms, surrogates and code
/// points beyond U+10FFFF, so that no other bytes can spell a '<' or a '>').
std::u32string Decode(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k)
        {
            if (i + static_cast<size_t>(k) >= text.size())
            {
                ok = false;
                break;
            }
            const unsigned char cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 0x2)
            {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        const char32_t smallest = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
        if (ok && extra > 0 && (cp < smallest || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF))
        {
            ok = false;
        }
        if (!ok)
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

/// Appends `c` (a code point `Decode` gave, so no surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
    {
        out.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

struct Token
{
    char32_t c = 0;
    bool lineBreak = false;
    bool bold = false;
    int link = -1;
};

/// Splits rich text into characters with their style; tags take no room.
std::vector<Token> Tokenize(const std::string& value, bool richText, bool boldDefault, std::vector<std::string>* links)
{
    std::vector<Token> tokens;
    std::u32string text = Decode(value);
    bool bold = boldDefault;
    int boldDepth = 0;  // open <b> tags: a </b> closes the innermost one only
    int link = -1;
    // The first '>' after the current '<', kept from one '<' to the next (searched again once
    // passed; it is never at a '<'), so a text of many '<' is searched once, not once per '<'.
    size_t nextClose = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (richText && text[i] == U'<')
        {
            if (nextClose != std::u32string::npos && nextClose <= i)
            {
                nextClose = text.find(U'>', i);
            }
            const size_t close = nextClose;
            if (close != std::u32string::npos && close - i < 256)
            {
                std::string tag;
                // Kept as UTF-8: a link's id is handed back as it was written.
                for (size_t k = i + 1; k < close; ++k)
                {
                    AppendUtf8(tag, text[k]);
                }
                std::string lower = tag;
                std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
                bool known = true;
                if (lower == "b")
                {
                    ++boldDepth;
                    bold = true;
                }
                else if (lower == "/b")
                {
                    boldDepth = std::max(boldDepth - 1, 0);
                    bold = boldDefault || boldDepth > 0;
                }
                else if (lower == "br")
                {
                    Token t;
                    t.lineBreak = true;
                    tokens.push_back(t);
                }
                else if (lower.rfind("link=", 0) == 0)
                {
                    std::string id = tag.substr(5);
                    if (id.size() >= 2 && (id.front() == '"' || id.front() == '\'') && id.back() == id.front())
                    {
                        id = id.substr(1, id.size() - 2);
                    }
                    if (links != nullptr)
                    {
                        links->push_back(id);
                        link = static_cast<int>(links->size()) - 1;
                    }
                }
                else if (lower == "/link")
                {
                    link = -1;
                }
                else if (!(lower == "i" || lower == "/i" || lower == "u" || lower == "/u" || lower.rfind("color", 0) == 0 ||
                           lower == "/color" || lower.rfind("size", 0) == 0 || lower == "/size" ||
                           lower.rfind("alpha", 0) == 0 || lower.rfind("font", 0) == 0 || lower == "/font"))
                {
                    known = false;
                }
                if (known)
                {
                    i = close;
                    continue;
                }
            }
        }
        Token t;
        if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
        {
            continue;  // "\r\n" breaks once, at its "\n"
        }
        if (text[i] == U'\n' || text[i] == U'\r')
        {
            t.lineBreak = true;
        }
        else
        {
            t.c = text[i];
            t.bold = bold;
            t.link = link;
        }
        tokens.push_back(t);
    }
    return tokens;
}
}  // namespace

// ---------------------------------------------------------------- graphic

Canvas* Graphic::canvas() const
{
    for (GameObject* go = gameObject(); go != nullptr; go = go->parent())
    {
        for (Canvas* c : go->GetComponents<Canvas>())
        {
            if (c->isActiveAndEnabled())
            {
                return c;
            }
        }
    }
    return nullptr;
}

bool Graphic::ContainsScreenPoint(Vector2 screenPoint) const
{
    return InsideRect(rectTransform(), screenPoint, raycastPadding);
}

bool Graphic::Raycast(Vector2 screenPoint, const Object* eventCamera) const
{
    if (!isActiveAndEnabled())
    {
        return false;
    }
    bool ignoreParentGroups = false;
    // A canvas that overrides sorting is drawn on its own, unclipped by the masks above it.
    bool clipped = true;
    for (GameObject* go = gameObject(); go != nullptr; go = go->parent())
    {
        bool sortsOnItsOwn = false;
        for (auto* c : go->GetComponents<Component>())
        {
            if (!c->isActiveAndEnabled())
            {
                continue;
            }
            if (auto* group = dynamic_cast<CanvasGroup*>(c))
            {
                if (!ignoreParentGroups && !group->blocksRaycasts)
                {
                    return false;
                }
                ignoreParentGroups = ignoreParentGroups || group->ignoreParentGroups;
            }
            else if (auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c))
            {
                if (clipped && !filter->IsRaycastLocationValid(screenPoint, eventCamera))
                {
                    return false;
                }
            }
            else if (auto* canvas = dynamic_cast<Canvas*>(c))
            {
                sortsOnItsOwn = sortsOnItsOwn || canvas->overrideSorting;
            }
        }
        clipped = clipped && !sortsOnItsOwn;
    }
    return true;
}

void Graphic::SetMaterialDirty()
{
    if (materialModifier)
    {
        _materialForRendering = materialModifier(material);
    }
}

void Graphic::SetLayoutDirty()
{
    if (gameObject() != nullptr)
    {
        LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
    }
}

void Graphic::OnEnable()
{
    Registry().push_back(this);
    SetAllDirty();
}

void Graphic::OnDisable()
{
    auto& list = Registry();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    SetLayoutDirty();
}

const std::vector<Graphic*>& Graphic::AllGraphics()
{
    return Registry();
}

// ---------------------------------------------------------------- image

void Image::SetFillAmount(float value)
{
    // Not a number has no part to fill (the clamp lets it through): the fill stays as it is.
    if (std::isnan(value))
    {
        return;
    }
    _fillAmount = std::clamp(value, 0.0f, 1.0f);
    SetVerticesDirty();
}

float Image::pixelsPerUnit() const
{
    float spritePpu = sprite ? sprite->pixelsPerUnit() : 100.0f;
    float reference = 100.0f;
    if (Canvas* c = canvas())
    {
        reference = c->referencePixelsPerUnit;
    }
    return spritePpu / reference * pixelsPerUnitMultiplier;
}

float Image::preferredWidth() const
{
    if (!sprite)
    {
        return 0.0f;
    }
    return sprite->rect().width / pixelsPerUnit();
}

float Image::preferredHeight() const
{
    if (!sprite)
    {
        return 0.0f;
    }
    return sprite->rect().height / pixelsPerUnit();
}

void Image::SetNativeSize()
{
    RectTransform* rect = rectTransform();
    if (!sprite || rect == nullptr)
    {
        return;
    }
    rect->SetAnchorMax(rect->anchorMin());
    rect->SetSizeDelta(Vector2(preferredWidth(), preferredHeight()));
}

void RawImage::SetNativeSize()
{
    RectTransform* rect = rectTransform();
    if (!texture || rect == nullptr)
    {
        return;
    }
    rect->SetAnchorMax(rect->anchorMin());
    rect->SetSizeDelta(Vector2(static_cast<float>(texture->width()) * uvRect.width,
                               static_cast<float>(texture->height()) * uvRect.height));
}

// ---------------------------------------------------------------- text

namespace
{
/// A font size as text is measured at: capped at `MaxFontSize`; 0 when negative or not a number.
float CapSize(float size)
{
    return size > 0.0f ? std::min(size, MaxFontSize) : 0.0f;
}
}  // namespace

float Text::CharacterWidth(char32_t c, float size, bool bold)
{
    return FontLibrary::Deterministic()->Advance(c, size, bold);
}

std::shared_ptr<Font> Text::fontAsset() const
{
    if (font != _fontName || !_font)
    {
        _fontName = font;
        _font = FontLibrary::Find(font);
        if (!_font)
        {
            _font = FontLibrary::Deterministic();
        }
    }
    return _font;
}

float Text::LineHeight(float size) const
{
    size = CapSize(size);
    const auto f = fontAsset();
    return f->deterministic() ? size * 1.2f : f->Metrics(size, fontWeight >= 700).lineHeight;
}

std::string Text::StripTags(const std::string& value)
{
    std::string out;
    for (const Token& t : Tokenize(value, true, false, nullptr))
    {
        if (t.lineBreak)
        {
            out.push_back('\n');
            continue;
        }
        AppendUtf8(out, t.c);
    }
    return out;
}

std::vector<Text::Line> Text::Layout(const std::string& value, float size, float wrapWidth) const
{
    std::vector<std::string> links;
    auto tokens = Tokenize(value, richText, fontWeight >= 700, &links);
    if (tokens.size() > MaxGlyphsPerText)
    {
        tokens.resize(MaxGlyphsPerText);
    }
    size = CapSize(size);
    const auto face = fontAsset();
    // One shaping per run of characters between breaks with one weight: each character takes the
    // advances of the glyphs of its cluster (kerning included), and drawing uses the same glyphs.
    std::vector<float> widths(tokens.size(), 0.0f);
    std::vector<uint32_t> glyphs(tokens.size(), Glyph::None);
    std::vector<Vector2> offsets(tokens.size());
    std::vector<std::vector<ClusterGlyph>> more(tokens.size());
    std::u32string run;
    std::vector<bool> clusterStart;
    for (size_t start = 0; start < tokens.size();)
    {
        size_t end = start;
        run.clear();
        while (end < tokens.size() && !tokens[end].lineBreak && tokens[end].bold == tokens[start].bold)
        {
            // A tab advances as a space: faces have no glyph for it and would draw notdef.
            run.push_back(tokens[end].c == U'\t' ? U' ' : tokens[end].c);
            ++end;
        }
        if (end == start)
        {
            ++start;
            continue;
        }
        const std::vector<ShapedGlyph> shaped = face->Shape(run, size, tokens[start].bold);
        clusterStart.assign(end - start, false);
        for (const ShapedGlyph& g : shaped)
        {
            const size_t at = start + std::min<size_t>(g.cluster, end - start - 1);
            widths[at] += g.advance;
            clusterStart[at - start] = true;
        }
        // The cluster's glyphs go to its characters in turn (a letter, then its marks), each
        // with its pen against the character's place: a later character stands after the whole
        // cluster's advance, its glyph after the advances of the glyphs before it.
        size_t cluster = std::string::npos, rank = 0;
        float pen = 0.0f;
        bool inCluster = false;  // the character of this rank still belongs to the cluster
        for (const ShapedGlyph& g : shaped)
        {
            const size_t at = start + std::min<size_t>(g.cluster, end - start - 1);
            if (at != cluster)
            {
                cluster = at;
                rank = 0;
                pen = 0.0f;
                inCluster = true;
            }
            const size_t slot = at + rank;
            inCluster = inCluster && slot < end && (rank == 0 || !clusterStart[slot - start]);
            if (inCluster && glyphs[slot] == Glyph::None)
            {
                glyphs[slot] = g.glyph;
                offsets[slot] = Vector2(pen + g.offsetX - (rank == 0 ? 0.0f : widths[at]), g.offsetY);
            }
            else
            {
                // More glyphs than characters: the first character draws the rest.
                more[at].push_back(ClusterGlyph{g.glyph, pen + g.offsetX, g.offsetY});
            }
            pen += g.advance;
            ++rank;
        }
        start = end;
    }
    std::vector<Line> lines(1);
    size_t lastSpace = std::string::npos;  // glyph index of the last space on the current line
    for (size_t index = 0; index < tokens.size(); ++index)
    {
        const Token& t = tokens[index];
        if (t.lineBreak)
        {
            lines.emplace_back();
            lastSpace = std::string::npos;
            continue;
        }
        Line& line = lines.back();
        const float w = widths[index];
        // A tab advances as a space and breaks as one.
        const bool space = t.c == U' ' || t.c == U'\t';
        // A character taking no room (a mark, the rest of a ligature) stays with the one before it.
        if (wrapWidth > 0.0f && w > 0.0f && line.width + w > wrapWidth + 1e-3f && !line.glyphs.empty() &&
            !space)
        {
            Line next;
            if (lastSpace != std::string::npos)
            {
                // Move the word after the last space to the next line.
                for (size_t k = lastSpace + 1; k < line.glyphs.size(); ++k)
                {
                    Glyph g = line.glyphs[k];
                    g.x = next.width;
                    next.width += g.width;
                    next.glyphs.push_back(g);
                }
                line.glyphs.resize(lastSpace);
            }
            line.width = 0.0f;
            for (const Glyph& g : line.glyphs)
            {
                line.width = std::max(line.width, g.x + g.width);
            }
            lines.push_back(next);
            lastSpace = std::string::npos;
            // The word moved down may leave no room for this character either (a wide character
            // after a narrow first word): it then breaks inside that word, as a longer word does.
            if (lines.back().width + w > wrapWidth + 1e-3f && !lines.back().glyphs.empty())
            {
                lines.emplace_back();
            }
        }
        Line& current = lines.back();
        if (space)
        {
            lastSpace = current.glyphs.size();
        }
        current.glyphs.push_back(Glyph{current.width, w, t.link, t.c, t.bold, glyphs[index], offsets[index].x,
                                       offsets[index].y, std::move(more[index])});
        current.width += w;
    }
    for (Line& line : lines)
    {
        // Trailing spaces take no room.
        float width = 0.0f;
        for (const Glyph& g : line.glyphs)
        {
            if (g.width > 0.0f && g.c != U' ' && g.c != U'\t')
            {
                width = std::max(width, g.x + g.width);
            }
        }
        line.width = width;
    }
    return lines;
}

Vector2 Text::GetPreferredValues(const std::string& value, float width) const
{
    const float size = fontSizeUsed();
    auto lines = Layout(value, size, enableWordWrapping ? width : 0.0f);
    float w = 0.0f;
    for (const Line& line : lines)
    {
        w = std::max(w, line.width);
    }
    return Vector2(w, static_cast<float>(lines.size()) * LineHeight(size));
}

float Text::FitSize() const
{
    RectTransform* rect = rectTransform();
    if (!enableAutoSizing || rect == nullptr)
    {
        return fontSize;
    }
    const Rect r = rect->rect();
    // Sizes from content are capped before they drive the search; one that is not a number caps
    // nothing (the clamp would let it through), minus infinity lies below every size.
    const float largest = std::isnan(fontSizeMax) ? MaxFontSize : std::clamp(fontSizeMax, 0.0f, MaxFontSize);
    // Sizes below 0 measure as 0, so the search stops there: far below it, taking 1 away from a
    // float no longer changes it. A smallest size that is not a number bounds nothing, as one
    // below 0 does (compared with it, every size would end the search before it began).
    const float smallest = std::isnan(fontSizeMin) ? 0.0f : fontSizeMin;
    const float lowest = std::max(smallest, -1.0f);
    for (float size = std::floor(largest); size > lowest; size -= 1.0f)
    {
        auto lines = Layout(_text, size, enableWordWrapping ? r.width : 0.0f);
        float w = 0.0f;
        for (const Line& line : lines)
        {
            w = std::max(w, line.width);
        }
        if (w <= r.width + 1e-3f && static_cast<float>(lines.size()) * LineHeight(size) <= r.height + 1e-3f)
        {
            return size;
        }
    }
    return smallest;
}

float Text::fontSizeUsed() const
{
    return enableAutoSizing ? FitSize() : fontSize;
}

void Text::SetText(const std::string& value)
{
    if (value == _text)
    {
        return;
    }
    _text = value;
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::ForceMeshUpdate()
{
    // The size the lines are laid out at: capped as layout caps it, so that drawing, which
    // sizes the glyphs by it, matches their advances.
    _sizeUsed = CapSize(fontSizeUsed());
    RectTransform* rect = rectTransform();
    const float wrap = enableWordWrapping && rect != nullptr ? rect->rect().width : 0.0f;
    _lines = Layout(_text, _sizeUsed, wrap);
    _linkIds.clear();
    Tokenize(_text, richText, fontWeight >= 700, &_linkIds);
}

float Text::preferredWidth() const
{
    return GetPreferredValues(_text, 0.0f).x;
}

float Text::preferredHeight() const
{
    RectTransform* rect = rectTransform();
    return GetPreferredValues(_text, rect != nullptr ? rect->rect().width : 0.0f).y;
}

int Text::FindIntersectingLink(Vector2 screenPoint, std::string* linkId) const
{
    const_cast<Text*>(this)->ForceMeshUpdate();
    RectTransform* rect = rectTransform();
    if (rect == nullptr)
    {
        return -1;
    }
    // Where the text is drawn, as raycasts see it: none when it is scaled to nothing.
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screenPoint, nullptr, local))
    {
        return -1;
    }
    const float lineHeight = LineHeight(_sizeUsed);
    for (size_t i = 0; i < _lines.size(); ++i)
    {
        const Line& line = _lines[i];
        const Vector2 origin = LineOrigin(i);
        const float lineTop = origin.y;
        if (local.y > lineTop || local.y < lineTop - lineHeight)
        {
            continue;
        }
        const float left = origin.x;
        for (const Glyph& g : line.glyphs)
        {
            if (g.link >= 0 && local.x >= left + g.x && local.x <= left + g.x + g.width)
            {
                if (linkId != nullptr && static_cast<size_t>(g.link) < _linkIds.size())
                {
                    *linkId = _linkIds[static_cast<size_t>(g.link)];
                }
                return g.link;
            }
        }
    }
    return -1;
}

Vector2 Text::LineOrigin(size_t i) const
{
    RectTransform* rect = rectTransform();
    if (rect == nullptr || i >= _lines.size())
    {
        return Vector2();
    }
    const Rect r = rect->rect();
    const float lineHeight = LineHeight(_sizeUsed);
    const float totalHeight = static_cast<float>(_lines.size()) * lineHeight;
    const int column = static_cast<int>(alignment) % 3;
    const int row = static_cast<int>(alignment) / 3;  // 0 top, 1 middle, 2 bottom, 3 capline
    float top = r.yMax();
    if (row == 1)
    {
        top = r.center().y + totalHeight / 2.0f;
    }
    else if (row == 2)
    {
        top = r.yMin() + totalHeight;
    }
    else if (row == 3)
    {
        // The middle of the first line's capitals at the rectangle's middle. The baseline lies
        // where drawing puts it: the ascender and descender centred in the line height.
        const FontMetrics m = fontAsset()->Metrics(_sizeUsed, fontWeight >= 700);
        const float ascent = m.ascender + (lineHeight - (m.ascender - m.descender)) / 2.0f;
        top = r.center().y + ascent - m.capHeight / 2.0f;
    }
    const Line& line = _lines[i];
    float left = r.xMin();
    if (column == 1)
    {
        left = r.center().x - line.width / 2.0f;
    }
    else if (column == 2)
    {
        left = r.xMax() - line.width;
    }
    return Vector2(left, top - static_cast<float>(i) * lineHeight);
}

// ---------------------------------------------------------------- masks

bool Mask::IsRaycastLocationValid(Vector2 screenPoint, const Object* /*eventCamera*/) const
{
    return InsideRect(rectTransform(), screenPoint, Vector4());
}

bool RectMask2D::IsRaycastLocationValid(Vector2 screenPoint, const Object* /*eventCamera*/) const
{
    return InsideRect(rectTransform(), screenPoint, padding);
}

}  // namespace Engine
