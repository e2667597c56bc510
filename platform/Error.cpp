// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Error.h"

Error::Error(TErrorKind kind, QString message) : Error(kind, std::move(message), QString(), QString()) {}

// fUtf8 is built from fMessage after fMessage is moved in. what() points into fUtf8, which lives
// as long as the Error.
Error::Error(TErrorKind kind, QString message, QString path, QString reason)
    : fKind(kind),
      fMessage(std::move(message)),
      fPath(std::move(path)),
      fReason(std::move(reason)),
      fUtf8(fMessage.toUtf8())
{
}
