#pragma once

namespace ZORVPlatform
{

/// Something that releases what it holds when its owner is done with it.
class IDisposable
{
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

}  // namespace ZORVPlatform
