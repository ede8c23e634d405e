#pragma once

// Whether a bar replay runs. While it does, the charts show the past: alerts read this and stay
// quiet, and live minutes wait in memory for their history save, which the replay's end makes.

bool replayActive();

void setReplayActive(bool active);
