/*
 * Chooses a reader by matching the major version read from the root against a fixed table of maker
 * functions, covering 5 to 9. The minor version plays no part in the choice.
 */
#include "instructions/Loader/LoaderFactory.h"

#include "instructions/Exceptions.h"
#include "instructions/Loader/KordlLoaderBase.h"
#include "instructions/Loader/KordlLoaderV9.h"

namespace VEXO::QUIBLib::Internal::Loader
{
namespace
{
// The reader of each major version.
struct Entry
{
    int32_t Major;
    std::unique_ptr<ILoader> (*Make)();
};

template <class T>
std::unique_ptr<ILoader> MakeLoader()
{
    return std::make_unique<T>();
}

constexpr Entry Readers[] = {
    {5, &MakeLoader<Kordl5Loader>},
    {6, &MakeLoader<Kordl6Loader>},
    {7, &MakeLoader<Kordl7Loader>},
    {8, &MakeLoader<Kordl8Loader>},
    {9, &MakeLoader<Kordl9Loader>},
};
}  // namespace

std::unique_ptr<ILoader> LoaderFactory::Create(const XmlNode& root)
{
    const KordlVersion version(root);
    // The first match wins, so a second entry for the same major would never be used.
    for (const Entry& entry : Readers)
        if (entry.Major == version.Major)
            return entry.Make();
    throw VersionException(version.Major, version.Minor);
}
}  // namespace VEXO::QUIBLib::Internal::Loader
