// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DeviceError.h"

#include "platform/Error.h"

#include <QFileDevice>

namespace {

// A file's reason; `unsaid` when it set none, since Qt's stand-in text would
// tell the user nothing.
QString ReasonOf(const QFileDevice& file, const QString& unsaid)
{
    // A file that reports NoError stopped short without a system reason, so the caller's own text
    // is used instead.
    return file.error() == QFileDevice::NoError ? unsaid : file.errorString();
}

} // namespace

void RaiseWriteFailure(QIODevice& device)
{
    // RaiseFailure never returns, so the checks below run only for devices that are not ours.
    if (auto* ours = dynamic_cast<TFailingDevice*>(&device))
        ours->RaiseFailure();
    // A write that ended short without an error gets "It took no more" as its reason.
    if (const auto* file = qobject_cast<const QFileDevice*>(&device))
        throw Error::CannotCreateFile(file->fileName(), ReasonOf(*file, QStringLiteral("It took no more")));
    throw Error(TErrorKind::ekWriteFailed, ErrorText::StreamWrite(), QString(), device.errorString());
}

void RaiseReadFailure(QIODevice& device)
{
    if (auto* ours = dynamic_cast<TFailingDevice*>(&device))
        ours->RaiseFailure();
    // A read that ended early without an error means the file became shorter than when it was
    // opened.
    if (const auto* file = qobject_cast<const QFileDevice*>(&device))
        throw Error::CannotReadFile(file->fileName(), ReasonOf(*file, ErrorText::FileShrank()));
    throw Error(TErrorKind::ekReadFailed, ErrorText::StreamRead(), QString(), device.errorString());
}
