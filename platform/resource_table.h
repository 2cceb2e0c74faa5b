// The table of resources the layer serves through FindResourceA, LoadResource
// and SizeofResource. The build generates the embedded table from the same
// resource script that windres compiles for Windows (tools/embed_resources).
#ifndef WATCH_PLATFORM_RESOURCE_TABLE_H
#define WATCH_PLATFORM_RESOURCE_TABLE_H

#ifdef __cplusplus
extern "C" {
#endif

// One resource: name and type as stored ("#<n>" for numbered ones, other
// names in upper case; they are compared without regard to case); data is
// the resource's bytes.
typedef struct PlatformResource {
    const char* name;
    const char* type;
    const unsigned char* data;
    unsigned long size;
} PlatformResource;

// The table the build embeds into the program.
extern const PlatformResource platformResourceTable[];
extern const int platformResourceCount;

#ifdef __cplusplus
}
#endif

#endif  // WATCH_PLATFORM_RESOURCE_TABLE_H
