// What rclone prints and what services name their items: listings, stat and
// about objects, log lines, the remote list, and the reduction of a service's name to a local
// file name, which is never ".", "..", absolute or holding a separator, and
// never leaves the folder it is saved in. The first byte picks the reader.
#include "FuzzSupport.h"
#include "RcloneListingInput.h"

#include "cloud/CloudNames.h"
#include "cloud/RcloneOutput.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdint>

using namespace cloud;

namespace {

void checkPlainName(const QString& name)
{
    if (name.isEmpty())
        return; // refused: nothing usable was left
    FUZZ_CHECK(name != QLatin1String(".") && name != QLatin1String(".."));
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':'));
    FUZZ_CHECK(!QDir::isAbsolutePath(name));
    const QString local = localPathFor(QStringLiteral("/base/folder"), name);
    FUZZ_CHECK(local.startsWith(QLatin1String("/base/folder/")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 6) {
    case 0:
        if (const auto items = RcloneOutput::parseListing(rest, QStringLiteral("dir")))
            for (const CloudItem& item : *items)
                checkPlainName(plainFileName(item.name));
        break;
    case 1: {
        // A well-formed listing whose size and name come from the input.
        const auto items = RcloneOutput::parseListing(fuzzinput::rcloneListing(data + 1, size - 1), QString());
        FUZZ_CHECK(items && items->size() == 1);
        FUZZ_CHECK(items->first().size >= -1);
        break;
    }
    case 2:
        (void)RcloneOutput::parseStat(rest, QStringLiteral("a/b"));
        (void)RcloneOutput::parseAbout(rest);
        break;
    case 3:
        if (const auto stats = RcloneOutput::parseStatsLine(rest))
            (void)stats->position;
        (void)RcloneOutput::parseSignInUrl(rest);
        break;
    case 4:
        (void)RcloneOutput::failureMessage(rest.split('\n'));
        // A remote name is what rclone takes before "name:path": never empty,
        // never holding the separators that would split it.
        for (const QString& name : RcloneOutput::parseRemoteNames(rest))
            FUZZ_CHECK(!name.isEmpty() && !name.contains(u':') && !name.contains(u'/'));
        break;
    default: {
        const QString name = QString::fromUtf8(rest);
        checkPlainName(plainFileName(name));
        (void)joinRemotePath(QStringLiteral("folder"), name);
        (void)normalisedRemotePath(name);
        break;
    }
    }
    return 0;
}
