/* Preloaded into the sanitizer run: dlclose keeps every library loaded.
 *
 * When the X display closes at exit, Mesa unloads its GL driver
 * (swrast_dri.so and what it pulled in). Memory the driver still points to
 * from its own globals is then referenced from nowhere that LeakSanitizer can
 * scan, and is reported as leaked from an "unknown module" that no
 * suppression can name. With the driver kept loaded until the process ends,
 * that memory is what it is: reachable. A leak of our own code is unreachable
 * either way and is still reported. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
