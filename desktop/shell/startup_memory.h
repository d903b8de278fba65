#pragma once

class QQuickWindow;

// Gives back to the system the heap pages that the start freed, once the window has settled after
// its first frame. The start allocates and frees a good deal that nothing holds afterwards: the
// types' compilation, the first replies' JSON, the driver's shader compiles. glibc returns freed
// memory only from the top of each heap, so those pages in between stay resident until trimmed.
// Done once, off the start's path; does nothing where the C library has no such call.
void releaseStartupMemory(QQuickWindow *window);
