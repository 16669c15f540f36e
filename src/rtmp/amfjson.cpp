#include "amfjson.h"

namespace rtmp {

QByteArray amfToJson(const AmfValue &, AmfJsonFormat) { return {}; }

std::optional<AmfValue> amfFromJson(QByteArrayView, QString *error)
{
    if (error)
        *error = QStringLiteral("not implemented");
    return std::nullopt;
}

} // namespace rtmp
