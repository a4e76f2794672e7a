// A seam for crash tests. A process started with TARVIK_KILL_AT set to the name of a point kills
// itself with SIGKILL when it gets there, so a test sees exactly what a crash at that point leaves
// on disk. Without the variable a point costs one comparison.
#ifndef TARVIK_KILLSEAM_H
#define TARVIK_KILLSEAM_H

namespace KillSeam {

void reached(const char* point);

} // namespace KillSeam

#endif // TARVIK_KILLSEAM_H
