#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The deep renderer against direct MPFR iteration on every test view, the
# 1e-300 and 1e-1000 views included (too heavy for CI: about ten minutes on
# four cores). Run after a release build; extra arguments go to
# deep_reference_check (--threads N, view names).
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
exec "$here/build/tests/bin/deep_reference_check" "$@"
