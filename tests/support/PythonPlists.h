// Property lists of unusual shape, made by python3 rather than by our own
// code: an installation's information (the identifier, version, package
// type and executable of the host) with one more entry, "LSExtra", that
// holds the shape. plistlib writes what it can, sharing one object among
// the references to it (one list, dictionary or text referred to twice is
// written once); lists nested deeper than its writer recurses are written
// by a few lines of struct, and XML ones as text.
//
// Shapes and what their number means:
//   shared-arrays N   N levels of a list holding the level below twice
//   shared-dicts N    the same with dictionaries of two entries
//   nested-arrays N   binary: N arrays and dictionaries nested in all (the
//   nested-dicts N      top dictionary counted), one inside the other
//   xml-nested-arrays N, xml-nested-dicts N     the same in XML
//   xml-unclosed-arrays N, xml-unclosed-dicts N  XML, never closed
//   objects N         binary: the reader makes N objects in all, each
//                     reference counted again
//   text-bytes N      binary: N bytes of texts in all, each reference
//                     counted again (a text of 64 KiB referred to often)
//   colliding-keys N  XML: a dictionary of N keys with one hash (djb2)
//   cycle-array, cycle-dict   binary: a container referring to itself
//                     through one in it (N unused)
#pragma once

#include "ChildProcess.h"

#include <string>
#include <vector>

namespace testsupport {

inline const char* PythonPlistsScript()
{
    return R"PY(
import itertools, plistlib, struct, sys

INSTALLATION = [('CFBundleExecutable', 'App'), ('CFBundleIdentifier', 'com.adobe.InDesign'),
                ('CFBundleVersion', '18000'), ('CFBundlePackageType', 'APPL')]
XML_HEAD = ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
            '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n<plist version="1.0">\n<dict>\n'
            + ''.join('\t<key>%s</key>\n\t<string>%s</string>\n' % entry for entry in INSTALLATION)
            + '\t<key>LSExtra</key>\n')
XML_TAIL = '\n</dict>\n</plist>\n'

def with_installation(extra):
    top = dict(INSTALLATION)
    top['LSExtra'] = extra
    return top

def binary(build):
    # build(add, text) adds objects bottom-up and returns the one under LSExtra.
    objects = []
    def add(data):
        objects.append(data)
        return len(objects) - 1
    def text(value):
        data = value.encode('ascii')
        return add(marker(5, len(data)) + data)
    extra = build(add, text)
    keys = [text(key) for key, _ in INSTALLATION] + [text('LSExtra')]
    values = [text(value) for _, value in INSTALLATION] + [extra]
    top = add(marker(0xD, len(keys)) + refs(keys + values))
    out = bytearray(b'bplist00')
    offsets = []
    for data in objects:
        offsets.append(len(out))
        out += data
    table = len(out)
    out += b''.join(struct.pack('>L', offset) for offset in offsets)
    out += struct.pack('>6xBBQQQ', 4, 4, len(objects), top, table)
    return bytes(out)

def marker(kind, count):
    if count < 15:
        return bytes([kind << 4 | count])
    return bytes([kind << 4 | 15, 0x12]) + struct.pack('>L', count)

def refs(numbers):
    return b''.join(struct.pack('>L', number) for number in numbers)

def nested(kind, nesting):
    def build(add, text):
        key = text('k')
        inner = add(marker(kind, 0))
        for _ in range(nesting - 2):
            inner = add(marker(kind, 1) + (refs([key]) if kind == 0xD else b'') + refs([inner]))
        return inner
    return binary(build)

def xml_nested(open_tag, empty_tag, close_tag, nesting, closed):
    inner = open_tag * (nesting - 2) + empty_tag
    if not closed:
        return (XML_HEAD + inner).encode('ascii')
    return (XML_HEAD + inner + close_tag * (nesting - 2) + XML_TAIL).encode('ascii')

def colliding_keys(count):
    # 'az' and 'bY' add the same to a djb2 hash: keys made of them share one.
    length = max(1, (count - 1).bit_length())
    keys = [''.join(blocks) for blocks in itertools.islice(itertools.product(('az', 'bY'), repeat=length), count)]
    return plistlib.dumps(with_installation({key: True for key in keys}), fmt=plistlib.FMT_XML)

def objects(total):
    # The top dictionary, its 5 keys and 4 texts, and under LSExtra a list
    # of lists of 1023 references to one text (1024 objects each) and of
    # single texts for the rest.
    rest = total - 10 - 1
    shared = ['x'] * 1023
    whole, single = divmod(rest, 1024)
    return plistlib.dumps(with_installation([shared] * whole + ['y'] * single), fmt=plistlib.FMT_BINARY)

def text_bytes(total):
    # The installation's keys and texts hold 107 bytes; a text of 64 KiB is
    # referred to as often as fits, and one more text holds the rest.
    rest = total - 107
    big = 'x' * 65536
    whole, tail = divmod(rest, 65536)
    return plistlib.dumps(with_installation([big] * whole + ['y' * tail]), fmt=plistlib.FMT_BINARY)

def shared(make, levels):
    inner = make(None)
    for _ in range(levels):
        inner = make(inner)
    return plistlib.dumps(with_installation(inner), fmt=plistlib.FMT_BINARY)

def make(kind, count):
    if kind == 'shared-arrays':
        return shared(lambda inner: [] if inner is None else [inner, inner], count)
    if kind == 'shared-dicts':
        return shared(lambda inner: {} if inner is None else {'a': inner, 'b': inner}, count)
    if kind == 'nested-arrays':
        return nested(0xA, count)
    if kind == 'nested-dicts':
        return nested(0xD, count)
    if kind == 'xml-nested-arrays':
        return xml_nested('<array>', '<array/>', '</array>', count, True)
    if kind == 'xml-nested-dicts':
        return xml_nested('<dict><key>k</key>', '<dict/>', '</dict>', count, True)
    if kind == 'xml-unclosed-arrays':
        return xml_nested('<array>', '<array>', '', count, False)
    if kind == 'xml-unclosed-dicts':
        return xml_nested('<dict><key>k</key>', '<dict>', '', count, False)
    if kind == 'objects':
        return objects(count)
    if kind == 'text-bytes':
        return text_bytes(count)
    if kind == 'colliding-keys':
        return colliding_keys(count)
    if kind in ('cycle-array', 'cycle-dict'):
        def build(add, text):
            key = text('k')
            # Two containers, each holding the other: the next two objects.
            base = key + 1
            if kind == 'cycle-array':
                add(marker(0xA, 1) + refs([base + 1]))
                add(marker(0xA, 1) + refs([base]))
            else:
                add(marker(0xD, 1) + refs([key, base + 1]))
                add(marker(0xD, 1) + refs([key, base]))
            return base
        return binary(build)
    raise SystemExit('unknown shape ' + kind)

for at in range(1, len(sys.argv), 3):
    with open(sys.argv[at], 'wb') as out:
        out.write(make(sys.argv[at + 1], int(sys.argv[at + 2])))
)PY";
}

struct PythonPlist {
    std::string fPath;
    std::string fShape;
    long fCount = 0;
};

// Writes each list of its shape to its path, with one run of python3;
// false, with python's words in `output`, when that failed.
inline bool WritePythonPlists(const std::vector<PythonPlist>& lists, std::string& output)
{
    std::vector<std::string> args {"python3", "-c", PythonPlistsScript()};
    for (const PythonPlist& list : lists) {
        args.push_back(list.fPath);
        args.push_back(list.fShape);
        args.push_back(std::to_string(list.fCount));
    }
    return RunToEnd("/usr/bin/env", args, output, 300000) == 0;
}

// What python3's plistlib makes of each file, one line a file: "read" with
// the keys of its top dictionary, or "refused" with the kind of error.
inline std::vector<std::string> PythonPlistViews(const std::vector<std::string>& paths)
{
    std::vector<std::string> args {"python3", "-c",
        "import plistlib, sys\n"
        "sys.setrecursionlimit(20000)\n"
        "for path in sys.argv[1:]:\n"
        "    try:\n"
        "        top = plistlib.load(open(path, 'rb'))\n"
        "        print('read', ' '.join(sorted(top)))\n"
        "    except Exception as error:\n"
        "        print('refused', type(error).__name__)\n"};
    args.insert(args.end(), paths.begin(), paths.end());
    std::string output;
    if (RunToEnd("/usr/bin/env", args, output, 300000) != 0)
        return {"python3 failed: " + output};
    std::vector<std::string> views;
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        views.push_back(output.substr(start, end - start));
    return views;
}

} // namespace testsupport
