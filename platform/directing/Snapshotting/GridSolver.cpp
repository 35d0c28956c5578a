/*
 * Picks a row count for each item so that all items, placed side by side, share the largest scale
 * that still fits the total size. AddItem stores thumbnail sizes and gaps, Solve builds one grid
 * per possible row count and searches the combinations, and the size queries read the chosen
 * variants, so they give zero until a solve has succeeded. Sizes are kept in two parts: the
 * stripped size grows with the scale, while spacing and padding do not.
 */
#include "platform/directing/Snapshotting/GridSolver.h"

#include <algorithm>
#include <cmath>

namespace ZORVPlatform::Snapshotting
{

std::vector<float> EopGrid::ResizeArray(const std::vector<float>* originalArray, int newArraySize, float defaultValue)
{
    // A negative size counts as 0; shrinking drops the tail and growing fills it with the default.
    std::vector<float> result(static_cast<std::size_t>(std::max(newArraySize, 0)), defaultValue);
    if (originalArray != nullptr)
        std::copy_n(originalArray->begin(), std::min(originalArray->size(), result.size()), result.begin());
    return result;
}

void EopGrid::SetColumns(int columns)
{
    ColumnWidths = ResizeArray(HasColumns ? &ColumnWidths : nullptr, columns, 0.0f);
    HasColumns = true;
}

void EopGrid::SetRows(int rows)
{
    RowHeights = ResizeArray(HasRows ? &RowHeights : nullptr, rows, 0.0f);
    HasRows = true;
}

void EopGrid::SetValues(const std::vector<Engine::Vector2>& items, int rows)
{
    const int n = static_cast<int>(items.size());
    if (rows <= 0)
        return;
    // Rounds up, so 5 items in 2 rows give (5 + 1) / 2 = 3 columns: items 0 to 2 fill the first
    // row, 3 and 4 the second. In 4 rows they give 2 columns, and the last row stays empty with
    // height 0.
    const int columns = (n + rows - 1) / rows;
    SetRows(rows);
    SetColumns(columns);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            const int i = r * columns + c;
            if (i >= n)
                break;
            // Starts from the value already stored, so a kept row or column never shrinks; Solve
            // therefore uses a fresh grid for each variant.
            RowHeights[static_cast<std::size_t>(r)] = std::max(RowHeights[static_cast<std::size_t>(r)], items[static_cast<std::size_t>(i)].y);
            ColumnWidths[static_cast<std::size_t>(c)] = std::max(ColumnWidths[static_cast<std::size_t>(c)], items[static_cast<std::size_t>(i)].x);
        }
}

Engine::Vector2 EopGrid::GetStrippedSize(float scale) const
{
    float w = 0.0f, h = 0.0f;
    for (float v : ColumnWidths)
        w += v;
    for (float v : RowHeights)
        h += v;
    return {scale * w, scale * h};
}

Engine::Vector2 EopGrid::GetExtraSize(float hSpacing, float hPadding, float vSpacing, float vPadding) const
{
    const float c = static_cast<float>(Columns()), r = static_cast<float>(Rows());
    // Padding counts once per cell, spacing only between cells: 3 columns with padding 4 and
    // spacing 10 add 12 + 20 = 32.
    return {c * hPadding + (c - 1.0f) * hSpacing, r * vPadding + (r - 1.0f) * vSpacing};
}

Engine::Vector2 EopGrid::GetSize(float hSpacing, float hPadding, float vSpacing, float vPadding, float scale) const
{
    const Engine::Vector2 stripped = GetStrippedSize(scale), extra = GetExtraSize(hSpacing, hPadding, vSpacing, vPadding);
    return {stripped.x + extra.x, stripped.y + extra.y};
}

Engine::Vector2 GridItem::GetTotalSize(float scale) const
{
    if (!HasBestGridVariant())
        return {0.0f, 0.0f};
    return BestGridVariant().GetSize(HorizontalSpacing, HorizontalPadding, VerticalSpacing, VerticalPadding, scale);
}

void CombineGridSolver::AddItem(std::vector<Engine::Vector2> data, float horizontalSpacing, float horizontalPadding,
                                float verticalSpacing, float verticalPadding)
{
    GridItem item;
    item.GridItemSizes = std::move(data);
    item.HorizontalSpacing = horizontalSpacing;
    item.HorizontalPadding = horizontalPadding;
    item.VerticalSpacing = verticalSpacing;
    item.VerticalPadding = verticalPadding;
    _items.push_back(std::move(item));
}

float CombineGridSolver::GetMaxHeight(float brickScale) const
{
    float result = 0.0f;
    for (const GridItem& item : _items)
        result = std::max(result, item.GetTotalSize(brickScale).y);
    return result;
}

float CombineGridSolver::GetTotalWidth(float brickScale) const
{
    float result = 0.0f;
    for (const GridItem& item : _items)
        result = std::max(result, item.GetTotalSize(brickScale).x);
    return result;
}

void CombineGridSolver::Solve(Engine::Vector2 totalSize)
{
    const std::size_t count = _items.size();
    _solutionIndices.assign(count, -1);
    std::vector<int> working(count, -1);
    for (GridItem& item : _items)
    {
        item.GridVariants.clear();
        for (int r = 1; r <= static_cast<int>(item.GridItemSizes.size()); ++r)
        {
            GridItemData data;
            data.Grid.SetValues(item.GridItemSizes, r);
            data.ExtraSize = data.Grid.GetExtraSize(item.HorizontalSpacing, item.HorizontalPadding, item.VerticalSpacing,
                                                    item.VerticalPadding);
            data.StrippedSize = data.Grid.GetStrippedSize(1.0f);
            // Solves extra + scale * stripped = total for the height: total 100, extra 20 and
            // stripped 40 give 80 / 40 = 2.
            data.Scale = (totalSize.y - data.ExtraSize.y) / data.StrippedSize.y;
            item.GridVariants.push_back(std::move(data));
        }
    }
    _solutionScale = 0.0f;
    // One item without thumbnails leaves the whole set unsolved. The search needs this guard: it
    // reads variant 0 of every item, and with no items its counter would never reach the end mark.
    const bool anyEmpty = count == 0 || std::any_of(_items.begin(), _items.end(),
                                                    [](const GridItem& item) { return item.GridVariants.empty(); });
    if (!anyEmpty)
    {
        std::fill(working.begin(), working.end(), 0);
        while (true)
        {
            float sumExtra = 0.0f, sumStripped = 0.0f;
            for (std::size_t i = 0; i < count; ++i)
            {
                const GridItemData& v = _items[i].GridVariants[static_cast<std::size_t>(working[i])];
                sumExtra += v.ExtraSize.x;
                sumStripped += v.StrippedSize.x;
            }
            // The items share the width, so their widths add up, while the height limits each item
            // on its own; the smallest ratio is the combination's scale.
            float scale = (totalSize.x - sumExtra) / sumStripped;
            for (std::size_t i = 0; i < count; ++i)
            {
                const GridItemData& v = _items[i].GridVariants[static_cast<std::size_t>(working[i])];
                scale = std::min(scale, (totalSize.y - v.ExtraSize.y) / v.StrippedSize.y);
            }
            // Items of no size give no scale (infinite, or NaN when nothing is left for them
            // either): such a combination is never chosen.
            if (std::isfinite(scale) && scale > _solutionScale)
            {
                _solutionScale = scale;
                _solutionIndices = working;
            }
            // The next combination, the last item's index changing fastest.
            std::size_t i = count;
            // Counts like an odometer: with 2 and 3 variants the indices run 00, 01, 02, 10, 11,
            // 12. The rounds are the product of the variant counts, so 5 items of 6 thumbnails
            // take 7776.
            while (i > 0)
            {
                --i;
                if (++working[i] < static_cast<int>(_items[i].GridVariants.size()))
                    break;
                working[i] = 0;
                if (i == 0)
                {
                    // Marks that the first item's index wrapped too. Stopping at 0 cannot be the
                    // mark, because it also happens when that index simply moved on.
                    i = count + 1;
                    break;
                }
            }
            if (i == count + 1)
                break;
        }
    }
    // With no positive scale every index stays −1: no variant is chosen and the caller skips the
    // arrangement (`HasBestGridVariant` is false, `GetTotalSize` is zero).
    for (std::size_t i = 0; i < count; ++i)
        _items[i].BestGridVariantIndex = _solutionIndices[i];
}

}  // namespace ZORVPlatform::Snapshotting
