#include "ffmpeg_p.h"
#include "medialog.h"

#include <mutex>

namespace media::ff {
namespace {

// FFmpeg speaks up about every damaged frame of a peer's stream and every rate-control
// compromise: that goes to our log's debug level, and nowhere when it is off.
void logLine(void *context, int level, const char *format, va_list args) {
    if (level > AV_LOG_WARNING || !lcMedia().isDebugEnabled())
        return;
    char line[512];
    int prefix = 1;
    av_log_format_line2(context, level, format, args, line, sizeof line, &prefix);
    qCDebug(lcMedia).noquote() << "ffmpeg:" << QString::fromUtf8(line).trimmed();
}

} // namespace

void installLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logLine); });
}

} // namespace media::ff
