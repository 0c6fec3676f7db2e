/*
 * Lists a folder's files by pattern, or picks one of its pictures at random; both members run
 * inside resultOf, which turns a raised error into 9.
 */
#include "util/cFunc.h"

#include "platform/system/files.h"
#include "platform/values/random.h"
#include "util/failure.h"
#include "util/positions.h"

namespace util {

using platform::files::findFiles;
using platform::files::kSeparator;

std::int16_t cFunc::F_GetFile(const QString& impPath, QStringList& outPath,
                              const QString& strType) {
    return resultOf([&]() -> std::int16_t {
        qsizetype i = 0;
        for (const QString& name :
             findFiles(impPath + kSeparator + QStringLiteral("*.") + strType)) {
            // Sized only once a name is found, so without a match outPath keeps its old content;
            // the first match cuts a longer list to one element.
            outPath.resize(i + 1);
            outPath[i] = name;
            ++i;
        }
        return i == 0 ? 9 : 0;
    });
}

std::int16_t cFunc::F_GetPicture(const QString& impPath, QString& outPath) {
    return resultOf([&]() -> std::int16_t {
        platform::random::seedFromClock();
        // The one empty candidate is what an empty folder yields: impPath and the separator.
        QStringList candidates{QString()};
        qsizetype i = 0;
        for (QLatin1StringView pattern : {QLatin1StringView("*.bmp"), QLatin1StringView("*.jpg")}) {
            for (const QString& name : findFiles(impPath + kSeparator + pattern)) {
                // The first match leaves the size at 1 and overwrites the empty candidate, so that
                // one is never drawn alongside real names.
                candidates.resize(i + 1);
                candidates[i] = name;
                ++i;
            }
        }
        double x = platform::random::next();
        // The cast drops the fraction: 3 candidates and x = 0.5 give 1.5, hence index 1, the
        // second name.
        auto chosen = qsizetype(double(candidates.size()) * x);
        outPath = impPath + kSeparator + element(candidates, chosen);
        return 0;
    });
}

} // namespace util
