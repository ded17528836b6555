#pragma once

#include <QString>

// Drops the offscreen platform's notices that it cannot raise, size-hint, mask or grab a window:
// an unattended run draws offscreen on purpose and its journal should show only what matters.
// Every other message, and these same ones on a real display, go on as before.
void SilenceOffscreenNotices();

// Whether a message is one of those notices on the named platform.
bool IsOffscreenNotice(const QString& platform, const QString& message);
