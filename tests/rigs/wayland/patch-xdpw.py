#!/usr/bin/python3
"""Make a copy of Debian 12's xdg-desktop-portal-wlr 0.7.0-1 that accepts SHM-only screencopy.

xdpw 0.7.0 (src/screencast/screencast.c start_screencast) refuses to start a cast unless the
compositor also offers a DMA-BUF screencopy format ("wlroots: unable to receive a valid format
from wlr_screencopy").  A headless wlroots compositor with the pixman renderer and no /dev/dri
only offers wl_shm, so the cast always fails.  The check is
    if (shm.format == INVALID || (screencast_version >= 3 && dmabuf.format == INVALID)) fail;
We turn the `jbe` that skips the DMA-BUF half (taken when version <= 2) into an unconditional
`jmp`, so only the SHM half is checked.  Without a GBM device xdpw then negotiates MemFd
(SHM) buffers only, which is what upstream does from 0.8.0 on.
"""
import hashlib, os, sys
SRC = "/usr/libexec/xdg-desktop-portal-wlr"
DST = sys.argv[1]
SHA = '0d42d4419042dc7b2865f8c6c474a92fc7028f26752d6adac01793325685f3c6'  # 0.7.0-1 amd64
OFF, OLD, NEW = 0x8032, bytes([0x76, 0x0a]), bytes([0xeb, 0x0a])        # jbe +10 -> jmp +10
data = bytearray(open(SRC, 'rb').read())
if hashlib.sha256(data).hexdigest() != SHA:
    sys.exit('unexpected %s (not xdg-desktop-portal-wlr 0.7.0-1 amd64); not patching' % SRC)
assert data[OFF:OFF + 2] == OLD, data[OFF:OFF + 2].hex()
data[OFF:OFF + 2] = NEW
os.makedirs(os.path.dirname(DST), exist_ok=True)
open(DST, 'wb').write(data); os.chmod(DST, 0o755)
print('wrote', DST)
