#!/usr/bin/env bash
# Start-up benchmark: Novenar against a bare window with the same widgets, launched in turn.
#   bench/startup.sh [pairs] [settle-ms]   10 pairs and 300 ms by default, plus one warm-up pair
# NOVENAR_BENCH_PROGRAM=path measures another build of Novenar (say, a trial change) instead.
# For each launch: the time until its main window is mapped, and VmRSS once it has settled.
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=${1:-10}
settle_ms=${2:-300}
dir=build/bench

if [ -z "${NOVENAR_BENCH_IN_XVFB:-}" ]; then
    source scripts/deps.sh
    need_packages "${BUILD_PACKAGES[@]}" xvfb xauth python3 binutils
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNOVENAR_BUILD_TESTS=OFF >/dev/null
    cmake --build "$dir" -j "$(nproc)" --target Novenar NovenarBaseline
    # One X server for the whole run, with no window manager to reparent or delay the windows.
    NOVENAR_BENCH_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
        "$0" "$pairs" "$settle_ms"
fi

novenar=${NOVENAR_BENCH_PROGRAM:-$dir/Novenar}
baseline=$dir/NovenarBaseline
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

stripped_size() {
    strip -o "$scratch/stripped" "$1"
    stat -c %s "$scratch/stripped"
}

echo "Stripped size (bytes): Novenar $(stripped_size "$novenar"), baseline $(stripped_size "$baseline")"
echo "Shared libraries (ldd): Novenar $(ldd "$novenar" | wc -l), baseline $(ldd "$baseline" | wc -l)"

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=$scratch
python3 - "$pairs" "$settle_ms" "$novenar" '^Novenar 0\.1$' "$baseline" '^Novenar baseline$' \
    "$scratch/programs.log" <<'PYTHON'
# Launches each program, waits for the MapNotify of its top-level window on a raw X
# connection (no polling, so the helper takes no CPU from the program) and reads its VmRSS.
import os, re, select, signal, socket, statistics, struct, subprocess, sys, time

pairs, settle = int(sys.argv[1]), int(sys.argv[2]) / 1000
programs = [("Novenar", sys.argv[3], re.compile(sys.argv[4])),
            ("baseline", sys.argv[5], re.compile(sys.argv[6]))]
log = open(sys.argv[7], "wb")

def pad(n):
    return (4 - n % 4) % 4

class X:
    def __init__(self):
        number = re.match(r"^[^:]*:(\d+)", os.environ["DISPLAY"]).group(1)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect("/tmp/.X11-unix/X" + number)
        name, data = self.cookie(number)
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, len(name), len(data))
                          + name + b"\0" * pad(len(name)) + data + b"\0" * pad(len(data)))
        head = self.read(8)
        body = self.read(struct.unpack_from("<H", head, 6)[0] * 4)
        if head[0] != 1:
            sys.exit("X connection refused: " + body.decode(errors="replace"))
        vendor, formats = struct.unpack_from("<H", body, 16)[0], body[21]
        self.root = struct.unpack_from("<I", body, 32 + vendor + pad(vendor) + 8 * formats)[0]
        self.pending = []
        # SubstructureNotify on the root: a MapNotify for every top-level window.
        self.request(struct.pack("<BxHIII", 2, 4, self.root, 0x800, 0x80000))

    @staticmethod
    def cookie(number):
        path = os.environ.get("XAUTHORITY") or os.path.expanduser("~/.Xauthority")
        try:
            raw = open(path, "rb").read()
        except OSError:
            return b"", b""
        at = 0
        while at < len(raw):
            fields = []
            at += 2
            for _ in range(4):
                size = struct.unpack_from(">H", raw, at)[0]
                fields.append(raw[at + 2:at + 2 + size])
                at += 2 + size
            if fields[1].decode() in (number, "") and fields[2] == b"MIT-MAGIC-COOKIE-1":
                return fields[2], fields[3]
        return b"", b""

    def read(self, size):
        data = b""
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                sys.exit("X server closed the connection")
            data += chunk
        return data

    def request(self, data):
        self.sock.sendall(data)

    def packet(self):
        data = self.read(32)
        if data[0] == 1:
            data += self.read(struct.unpack_from("<I", data, 4)[0] * 4)
        return data

    def next_map(self, deadline):
        """The time of the next MapNotify of a window that is not override-redirect."""
        while True:
            left = deadline - time.perf_counter()
            if left <= 0 or not select.select([self.sock], [], [], left)[0]:
                return None, None
            data = self.packet()
            now = time.perf_counter()
            if data[0] & 0x7F == 19 and not data[12]:
                return now, struct.unpack_from("<I", data, 8)[0]

    def drain(self):
        while select.select([self.sock], [], [], 0)[0]:
            self.packet()

    def title(self, window):
        # GetProperty of WM_NAME, any type; events met on the way are of no interest here.
        self.request(struct.pack("<BxHIIIII", 20, 6, window, 39, 0, 0, 1024))
        while True:
            data = self.packet()
            if data[0] == 1:
                return data[32:32 + struct.unpack_from("<I", data, 16)[0]].decode(errors="replace")
            if data[0] == 0:
                return ""

def rss(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                fields[key] = int(value.split()[0])
    return fields

def fail(message):
    log.flush()
    sys.stderr.write(open(log.name, errors="replace").read()[-4000:])
    sys.exit(message)

def launch(x, path, title):
    x.drain()
    start = time.perf_counter()
    process = subprocess.Popen([path], stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    try:
        while True:
            mapped, window = x.next_map(start + 30)
            if mapped is None:
                fail(f"{path}: no window within 30 s")
            if title.search(x.title(window)):
                break
        time.sleep(settle)
        if process.poll() is not None:
            fail(f"{path} exited with {process.returncode}")
        return mapped - start, rss(process.pid)
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait()

x = X()
samples = {name: [] for name, _, _ in programs}
for pair in range(pairs + 1):
    for name, path, title in programs:
        result = launch(x, path, title)
        if pair:  # the first pair only warms the caches
            samples[name].append(result)

def median(name, pick):
    return statistics.median(pick(sample) for sample in samples[name])

print(f"{pairs} pairs (+1 warm-up), VmRSS read {settle * 1000:.0f} ms after the map")
print(f"{'median':<22}{'Novenar':>10}{'baseline':>10}{'ratio':>8}")
rows = [("time to map (ms)", lambda s: s[0] * 1000)] + [
    (f"{key} (KiB)", lambda s, key=key: s[1][key]) for key in ("VmRSS", "RssAnon", "RssFile", "RssShmem")]
for label, pick in rows:
    a, b = median("Novenar", pick), median("baseline", pick)
    print(f"{label:<22}{a:>10.1f}{b:>10.1f}{a / b if b else float('nan'):>8.3f}")
time_ratio = median("Novenar", rows[0][1]) / median("baseline", rows[0][1])
rss_ratio = median("Novenar", rows[1][1]) / median("baseline", rows[1][1])
verdict = "met" if max(time_ratio, rss_ratio) <= 1.10 else "NOT met"
print(f"Goal (time and VmRSS ratios <= 1.10): {verdict}")
PYTHON
