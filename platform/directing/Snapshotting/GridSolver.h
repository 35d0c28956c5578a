#pragma once

// The grid of the parts panel's thumbnails: for items that each fill a grid row by row, the row
// count per item that gives the largest common scale at which the items, side by side, fit a
// total size.

#include <vector>

#include "engine/math/Vector2.h"

namespace ZORVPlatform::Snapshotting
{

/// Column widths and row heights of one row count.
class EopGrid
{
public:
    std::vector<float> ColumnWidths;
    std::vector<float> RowHeights;
    bool HasColumns = false;
    bool HasRows = false;

    int Columns() const { return HasColumns ? static_cast<int>(ColumnWidths.size()) : 0; }
    int Rows() const { return HasRows ? static_cast<int>(RowHeights.size()) : 0; }
    void SetColumns(int columns);
    void SetRows(int rows);

    /// Row by row, `rows` rows and as many columns as that needs; cells take the largest item.
    void SetValues(const std::vector<Engine::Vector2>& items, int rows);
    Engine::Vector2 GetSize(float hSpacing, float hPadding, float vSpacing, float vPadding, float scale) const;
    Engine::Vector2 GetStrippedSize(float scale) const;
    Engine::Vector2 GetExtraSize(float hSpacing, float hPadding, float vSpacing, float vPadding) const;

    static std::vector<float> ResizeArray(const std::vector<float>* originalArray, int newArraySize, float defaultValue);
};

struct GridItemData
{
    int Rows = 0;
    Engine::Vector2 StrippedSize;
    Engine::Vector2 ExtraSize;
    /// The scale at which this variant alone fits the total height.
    float Scale = 0.0f;
    EopGrid Grid;
};

struct GridItem
{
    std::vector<Engine::Vector2> GridItemSizes;
    std::vector<GridItemData> GridVariants;
    float HorizontalSpacing = 0.0f;
    float HorizontalPadding = 0.0f;
    float VerticalSpacing = 0.0f;
    float VerticalPadding = 0.0f;
    /// −1 while no variant is chosen.
    int BestGridVariantIndex = -1;

    bool HasBestGridVariant() const
    {
        return BestGridVariantIndex >= 0 && BestGridVariantIndex < static_cast<int>(GridVariants.size());
    }
    /// Needs a chosen variant (`HasBestGridVariant`).
    const EopGrid& BestGridVariant() const { return GridVariants.at(static_cast<std::size_t>(BestGridVariantIndex)).Grid; }
    /// The chosen grid's size at the scale; zero without a chosen variant.
    Engine::Vector2 GetTotalSize(float scale) const;
};

class IGridSolver
{
public:
    virtual ~IGridSolver() = default;
    virtual const std::vector<GridItem>& Items() const = 0;
    virtual const std::vector<int>& SolutionIndices() const = 0;
    virtual float SolutionScale() const = 0;
    virtual void Init() = 0;
    virtual void AddItem(std::vector<Engine::Vector2> data, float horizontalSpacing, float horizontalPadding,
                         float verticalSpacing, float verticalPadding) = 0;
    virtual float GetMaxHeight(float brickScale) const = 0;
    virtual void Solve(Engine::Vector2 totalSize) = 0;
};

class CombineGridSolver final : public IGridSolver
{
public:
    const std::vector<GridItem>& Items() const override { return _items; }
    const std::vector<int>& SolutionIndices() const override { return _solutionIndices; }
    float SolutionScale() const override { return _solutionScale; }
    void Init() override {}
    void AddItem(std::vector<Engine::Vector2> data, float horizontalSpacing, float horizontalPadding,
                 float verticalSpacing, float verticalPadding) override;
    float GetMaxHeight(float brickScale) const override;
    float GetTotalWidth(float brickScale) const;
    /// Tries every combination of one variant per item (the last item's index changing fastest);
    /// the first combination with the largest positive scale wins. When no combination gives a
    /// positive scale the scale is 0 and no variant is chosen (every index −1). Nothing to solve
    /// without items.
    void Solve(Engine::Vector2 totalSize) override;

private:
    std::vector<GridItem> _items;
    std::vector<int> _solutionIndices;
    float _solutionScale = -1.0f;
};

}  // namespace ZORVPlatform::Snapshotting
