#include "FilePipeline.h"

#include <atomic>

namespace cryvault {
namespace {

std::atomic<std::size_t> g_blockBytes{FilePipeline{}.blockBytes};
std::atomic<std::size_t> g_blocks{FilePipeline{}.blocks};
std::atomic<std::uint64_t> g_readAheadFrom{FilePipeline{}.readAheadFrom};

} // namespace

FilePipeline filePipeline()
{
    return {g_blockBytes.load(), g_blocks.load(), g_readAheadFrom.load()};
}

void setFilePipeline(const FilePipeline& settings)
{
    g_blockBytes.store(settings.blockBytes);
    g_blocks.store(settings.blocks);
    g_readAheadFrom.store(settings.readAheadFrom);
}

} // namespace cryvault
