object PictureFiles1: TPictureFiles
  object MaskPlain: TFileBytes
    Data = file 'mask-plain.bmp'
  end
  object MaskRle8: TFileBytes
    Data = file 'mask-rle8.bmp'
  end
  object ColoursPlain: TFileBytes
    Data = file 'colours-plain.bmp'
  end
  object ColoursRle8: TFileBytes
    Data = file 'colours-rle8.bmp'
  end
end
