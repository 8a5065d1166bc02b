#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A second SMB server for tests: impacket's SimpleSMBServer on
127.0.0.1:445 with a few disk shares, run by impacket-fixture.sh inside its
namespaces. It serves until it is killed.

    impacket-server.py CONFIG SHARE_ROOT SHARES_FILE LOG_FILE

CONFIG:
  stock      impacket's server as it is: SMB1 and SMB2, any login accepted,
             every share enumeration answered at level 1
  level1     enumeration as a server answers a caller without administrator
             rights: levels 0 and 1 answered (IPC$ with the type 0x80000003),
             levels 2 and 502 refused with ERROR_ACCESS_DENIED, other levels
             ERROR_INVALID_LEVEL. A request impacket cannot read (level 503,
             a level outside its union) ends the pipe's connection instead.
  level1user the "level1" enumeration; only the user LANSCRY_USER with the
             password LANSCRY_PASSWORD (from the environment) may log on
  smb1       impacket's server without SMB2: SMB1 only

Each share gets a folder under SHARE_ROOT. SHARES_FILE receives one line per
share in the order the server lists them: name, type (decimal) and comment,
separated by tabs, UTF-8, as this configuration's level-1 answer carries
them.
"""
import logging
import os
import sys

from impacket import ntlm, smbserver
from impacket.dcerpc.v5 import srvs
from impacket.dcerpc.v5.dtypes import NULL

CONFIGS = ("stock", "level1", "level1user", "smb1")

# Disk shares: folder, name, comment. impacket upper-cases the names.
SHARES = (
    ("public", "public", "Public files"),
    ("books", "Bücher", "Ünïcödé — 日本語 ✓"),
    ("nocomment", "nocomment", ""),
)

STYPE_IPC = 0x3
STYPE_SPECIAL = 0x80000000
ERROR_ACCESS_DENIED = 5
ERROR_INVALID_LEVEL = 124
# Level 503 too, though impacket's NDR cannot read such a request yet.
LEVELS_REFUSED = (2, 502, 503)


def share_type(name, share):
    """The type the replaced enumeration gives. impacket's configuration has
    IPC$ as plain 3; a real server marks it special too."""
    if name == "IPC$":
        return STYPE_IPC | STYPE_SPECIAL
    return int(share["share type"])


def stock_share_type(name, share):
    """The type impacket's own enumeration sends: it hands the configured
    type to its NDR as text, which packs as 0 whatever the text says."""
    return 0


def level1_share_enum(self, data):
    """SRVSServer.NetrShareEnum for a caller without administrator rights."""
    request = srvs.NetrShareEnum(data)
    level = request["InfoStruct"]["Level"]
    self.log("NetrShareEnum Level: %d" % level)
    answer = srvs.NetrShareEnumResponse()
    answer["InfoStruct"]["Level"] = level
    answer["ResumeHandle"] = NULL
    if level in (0, 1):
        union = answer["InfoStruct"]["ShareInfo"]
        union["tag"] = level
        container = union["Level%d" % level]
        container["EntriesRead"] = len(self._shares)
        for name, share in self._shares.items():
            if level == 0:
                info = srvs.SHARE_INFO_0()
                info["shi0_netname"] = name + "\x00"
            else:
                info = srvs.SHARE_INFO_1()
                info["shi1_netname"] = name + "\x00"
                info["shi1_type"] = share_type(name, share)
                info["shi1_remark"] = share["comment"] + "\x00"
            container["Buffer"].append(info)
        answer["TotalEntries"] = len(self._shares)
        answer["ErrorCode"] = 0
        return answer
    # A refusal hands back the caller's level with an empty container; any
    # other level is refused as invalid with an empty level-1 container.
    tag = level if level in LEVELS_REFUSED else 1
    answer["InfoStruct"]["Level"] = tag
    union = answer["InfoStruct"]["ShareInfo"]
    union["tag"] = tag
    union["Level%d" % tag]["EntriesRead"] = 0
    union["Level%d" % tag]["Buffer"] = NULL
    answer["TotalEntries"] = 0
    answer["ErrorCode"] = (
        ERROR_ACCESS_DENIED if level in LEVELS_REFUSED else ERROR_INVALID_LEVEL)
    return answer


def main(argv):
    if len(argv) != 5 or argv[1] not in CONFIGS:
        print("usage: %s %s SHARE_ROOT SHARES_FILE LOG_FILE"
              % (argv[0], "|".join(CONFIGS)), file=sys.stderr)
        return 2
    config, share_root, shares_file, log_file = argv[1:]
    logging.basicConfig(filename=log_file, level=logging.INFO,
                        format="%(asctime)s %(levelname)s %(message)s")

    listed_type = stock_share_type
    if config in ("level1", "level1user"):
        # SRVSServer binds its handlers when it is made, in SimpleSMBServer's
        # constructor: replace the method before that.
        smbserver.SRVSServer.NetrShareEnum = level1_share_enum
        listed_type = share_type

    server = smbserver.SimpleSMBServer(listenAddress="127.0.0.1", listenPort=445)
    for folder, name, comment in SHARES:
        path = os.path.join(share_root, folder)
        os.makedirs(path, exist_ok=True)
        server.addShare(name, path, comment)
    server.setSMB2Support(config != "smb1")
    if config == "level1user":
        user = os.environ["LANSCRY_USER"]
        password = os.environ["LANSCRY_PASSWORD"]
        server.addCredential(user, 0, "", ntlm.compute_nthash(password).hex())

    # The shares as SRVSServer lists them (IPC$ first).
    shares = server._SimpleSMBServer__srvsServer._shares
    with open(shares_file, "w", encoding="utf-8") as out:
        for name, share in shares.items():
            out.write("%s\t%d\t%s\n" % (name, listed_type(name, share), share["comment"]))

    server.start()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
