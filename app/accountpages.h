#pragma once

// Installs the account and desktop pairing pages in the page seam, the page stack's answers to the
// session, and the picture scanner where the platform has no camera scanner.

class QWidget;

void installAccountPages(QWidget *window);
