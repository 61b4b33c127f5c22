! S-parameter export of a two-port filter, example.org demo project
! Format: frequency in GHz, then real and imaginary parts, row after row
!BEGIN EXCITATION_MAPS
! WavePort1:1 -> P1M1
! WavePort2:1 -> P2M1
! WavePort2:2 -> P2M2
!END EXCITATION_MAPS
1.5
 0.11 -0.11  0.12 -0.12  0.13 -0.13
 0.21 -0.21  0.22 -0.22  0.23 -0.23
 0.31 -0.31  0.32 -0.32  0.33 -0.33
2.0  1.11 -1.11  1.12 -1.12  1.13 -1.13  1.21 -1.21  1.22 -1.22
  1.23 -1.23  1.31 -1.31  1.32 -1.32
  1.33 -1.33
