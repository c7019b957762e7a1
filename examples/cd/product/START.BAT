echo
echo TONEBENCH is installed in this directory:
echo the demo data, the read-me files and the licence.
echo This start program runs once, right after the installation.
echo
