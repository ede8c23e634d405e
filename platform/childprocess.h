#pragma once

// A helper program that must not outlive this one (the demo's data server): it ends when this
// process ends, also when this process is killed and can run no clean-up of its own.

class QProcess;

// Call before process.start(). On Linux the kernel sends the child SIGTERM as soon as this process
// dies (a child whose parent is already gone by the time it runs exits at once); elsewhere only
// an orderly end of this process stops it, which is logged here.
void endWithParent(QProcess &process);
